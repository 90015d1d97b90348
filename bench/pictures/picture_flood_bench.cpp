// Pictures asked in numbers, against the local stand-in over HTTPS, as a long list asks them:
// - a flood: 10,000 small deal pictures (320 x 180 JPEGs, each its own URL on one host) asked at
//   once; what matters is the main loop, which must stay free to draw: the longest pass of the
//   loop while they load (a frame is 16.7 ms), and how the loads end.
// - a small picture asked after 30 large ones (4096 x 4096 progressive JPEGs of a few MiB): the
//   time until the small one shows, and, once the large ones are cancelled (the screen closes),
//   the time until the decoding workers are free again.
// The loop runs as the application's does, with a 1 ms timer so that a pass ends at least that
// often while nothing else wakes it: a pass longer than that is work.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/net/Errors.h"
#include "platform/net/TrustPolicy.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageLoader.h"
#include "sandbox/Server.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

sandbox::Server::Options standInOptions() {
  sandbox::Server::Options options;
  options.keptRequests = 0;
  return options;
}

struct Environment {
  sandbox::Server server{standInOptions()};
  std::filesystem::path cacheDir =
      std::filesystem::temp_directory_path() / ("mc-bench-pictures-" + std::to_string(::getpid()));
};

Environment& environment() {
  static Environment* env = [] {
    static Environment e;
    foundation::RunLoop::main().adoptCurrentThreadAsMain();
    if (!e.server.start().ok()) std::abort();
    if (!net::TrustPolicy::setAdditionalCAFile(e.server.caFile()).ok()) std::abort();
    return &e;
  }();
  return *env;
}

std::string url(const std::string& path) { return environment().server.baseURL() + path; }

double threadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest pass of the main loop, on the wall clock and in the main thread's CPU time (on a
// busy machine the first also holds the time the thread waited for a CPU), in ms.
struct Passes {
  double wall = 0;
  double cpu = 0;
  int overAFrame = 0;  // passes of more than 16.7 ms of CPU time
};

// Runs the main loop until `done` holds.
template <typename Done>
Passes runLoopUntil(Done done) {
  auto& loop = foundation::RunLoop::main();
  auto probe = loop.scheduleTimer(0.001, true, [](foundation::Timer&) {});
  Passes longest;
  auto last = Clock::now();
  double lastCpu = threadCpuMs();
  loop.run([&] {
    const auto now = Clock::now();
    const double cpu = threadCpuMs();
    longest.wall = std::max(longest.wall, std::chrono::duration<double, std::milli>(now - last).count());
    longest.cpu = std::max(longest.cpu, cpu - lastCpu);
    longest.overAFrame += cpu - lastCpu > 16.7;
    last = now;
    lastCpu = cpu;
    if (done()) loop.stop();
  });
  probe->invalidate();
  return longest;
}

std::shared_ptr<ui::ImageLoader> makeLoader(bool disk) {
  ui::ImageLoader::Options options;
  options.diskCacheDirectory = environment().cacheDir;
  options.diskCacheEnabled = disk;
  auto loader = ui::ImageLoader::make(options);
  if (disk) loader->removeAllFromDisk();
  return loader;
}

void warmUp() {
  static bool warm = false;
  if (warm) return;
  warm = true;
  // The stand-in makes its pictures at their first request: not part of what is measured.
  auto loader = makeLoader(false);
  int done = 0;
  for (const std::string path : {"images/large/warm.jpg", "images/deals/bench-small.png"}) {
    loader->load(url(path), [&](auto, auto) { ++done; });
  }
  runLoopUntil([&] { return done == 2; });
}

void BM_PictureFlood(benchmark::State& state) {
  environment();
  warmUp();
  const int count = int(state.range(0));
  static int round = 0;
  for (auto _ : state) {
    auto loader = makeLoader(true);
    ++round;
    int completed = 0, shown = 0, timedOut = 0, otherErrors = 0;
    const auto started = Clock::now();
    for (int i = 0; i < count; ++i) {
      // New names each round: the stand-in keeps what it made, the loader starts empty.
      loader->load(url("images/deals/flood-" + std::to_string(round) + "-" + std::to_string(i) + ".jpg"),
                   [&](std::shared_ptr<ui::Image> image, std::optional<foundation::DomainError> error) {
                     ++completed;
                     if (image) ++shown;
                     else if (error && error->domain() == net::kErrorDomain && error->code() == net::kErrorTimedOut) ++timedOut;
                     else ++otherErrors;
                   });
    }
    const double askMs = msSince(started);
    const Passes longest = runLoopUntil([&] { return completed == count; });
    const double totalMs = msSince(started);
    state.SetIterationTime(totalMs / 1000);
    state.counters["ask_ms"] = askMs;
    state.counters["longest_pass_ms"] = longest.wall;
    state.counters["longest_pass_cpu_ms"] = longest.cpu;
    state.counters["passes_over_a_frame"] = longest.overAFrame;
    state.counters["shown"] = shown;
    state.counters["timed_out"] = timedOut;
    state.counters["other_errors"] = otherErrors;
    loader.reset();
    foundation::RunLoop::main().drain();
  }
}
BENCHMARK(BM_PictureFlood)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SmallAfterLarge(benchmark::State& state) {
  environment();
  warmUp();
  const int large = int(state.range(0));
  for (auto _ : state) {
    auto loader = makeLoader(false);
    std::vector<ui::ImageLoader::Handle> handles;
    int largeCalls = 0, largeShown = 0;
    for (int i = 0; i < large; ++i) {
      handles.push_back(loader->load(url("images/large/" + std::to_string(i) + ".jpg"), [&](auto image, auto) {
        ++largeCalls;
        largeShown += image != nullptr;
      }));
    }
    bool smallShown = false;
    int largeShownBefore = 0;
    const auto asked = Clock::now();
    loader->load(url("images/deals/bench-small.png"), [&](auto image, auto) {
      smallShown = image != nullptr;
      largeShownBefore = largeShown;
      largeCalls += 1000;  // marks the small one's completion
    });
    const Passes longest = runLoopUntil([&] { return largeCalls >= 1000; });
    const double smallMs = msSince(asked);
    // The screen closes: the large ones are cancelled; the loader goes when its completions ran.
    const auto closed = Clock::now();
    for (auto& handle : handles) handle.cancel();
    runLoopUntil([&] { return largeCalls == 1000 + large; });
    loader.reset();  // waits for its decoding workers
    const double freeMs = msSince(closed);
    state.SetIterationTime(smallMs / 1000);
    state.counters["small_shown"] = smallShown;
    state.counters["large_shown_before"] = largeShownBefore;
    state.counters["longest_pass_ms"] = longest.wall;
    state.counters["longest_pass_cpu_ms"] = longest.cpu;
    state.counters["passes_over_a_frame"] = longest.overAFrame;
    state.counters["workers_free_ms"] = freeMs;
    foundation::RunLoop::main().drain();
  }
}
BENCHMARK(BM_SmallAfterLarge)->Arg(30)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
