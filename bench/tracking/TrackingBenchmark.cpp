// Writing records through the tracking manager (JSON serialisation, credential masking, the
// current-file lock, rolls at 900 KiB with retention) beside appending the same bytes to a file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "metrics/KXTrackingManager.h"
#include "metrics/KXTrackingFileUploader.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"

namespace {

constexpr int kRecords = 100000;

// A click record as the Spoorix facade writes it (about 1 KB).
foundation::Json sampleRecord() {
  return foundation::Json::parse(R"json({
    "event_client_timestamp": "2017-03-01T09:05:07.042Z", "event_id": "8a1c2f4e-5b6d-4e7f-9a0b-1c2d3e4f5a6b",
    "event_name": "spoorix", "type": "event",
    "event": {"id": "8a1c2f4e-5b6d-4e7f-9a0b-1c2d3e4f5a6b", "type": "click", "widgets": [
      {"name": "code_searched", "position": 0, "typePosition": 0}, {"name": "voucher_list"}]},
    "page": {"app": "ios-mobile-merchant", "channel": "main", "country": "US",
      "id": "0f1e2d3c-4b5a-4968-8776-655443322110", "parentPageId": "1f1e2d3c-4b5a-4968-8776-655443322110",
      "parentPageUrl": "dashboard", "suiteVersion": "2.0.2", "type": "voucher_search", "url": "voucher_search",
      "firstInstall": 0, "pageSequence": 7},
    "session": {"id": "2f1e2d3c-4b5a-4968-8776-655443322110", "referral": {"source": "direct"}},
    "user": {"platform": "mobile-merchant", "browserId": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
      "browserVersion": "3.4.1-210", "browser": "com.kolvane.merchant", "consumerId": "123456",
      "loggedIn": true, "permalink": "blue-door", "merchantId": "blue-door", "deviceType": "mobile",
      "device": "x86_64", "os": "ios", "osVersion": "6.1.0", "appStartCount": 12,
      "userAgent": "ios-mobile-merchant/3.4.1-210 (iOS 6.1.0; x86_64 )", "clientId": "c", "scid": "c"}})json");
}

std::filesystem::path freshDirectory(const char* name) {
  const auto path = std::filesystem::temp_directory_path() / ("mc-bench-tracking-" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

void BM_RecordsThroughTheTrackingManager(benchmark::State& state) {
  KXTrackingFileUploader::setUploadURL(std::nullopt);  // archived files stay; nothing leaves the machine
  foundation::Json record = sampleRecord();
  for (auto _ : state) {
    state.PauseTiming();
    const auto directory = freshDirectory("manager");
    auto manager = KXTrackingManager::create(directory.string());
    state.ResumeTiming();
    for (int i = 0; i < kRecords; ++i) manager->trackMetricsRecord(record);
    state.PauseTiming();
    manager->loggingGlobalQueue()->waitUntilIdle();
    manager.reset();
    std::filesystem::remove_all(directory);
    state.ResumeTiming();
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(foundation::compactJson(record).size()) * kRecords * state.iterations());
}

void BM_SameBytesAppendedDirectly(benchmark::State& state) {
  const std::string bytes = foundation::compactJson(sampleRecord());
  for (auto _ : state) {
    state.PauseTiming();
    const auto directory = freshDirectory("direct");
    const int fd = ::open((directory / "records.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    state.ResumeTiming();
    for (int i = 0; i < kRecords; ++i) {
      if (::write(fd, bytes.data(), bytes.size()) < 0) state.SkipWithError("write failed");
    }
    state.PauseTiming();
    ::close(fd);
    std::filesystem::remove_all(directory);
    state.ResumeTiming();
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(bytes.size()) * kRecords * state.iterations());
}

}  // namespace

BENCHMARK(BM_RecordsThroughTheTrackingManager)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SameBytesAppendedDirectly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
  foundation::RunLoop::main().adoptCurrentThreadAsMain();
  // Record files go below a folder of their own, not the user's caches.
  const auto base = std::filesystem::temp_directory_path() / ("mc-bench-tracking-" + std::to_string(::getpid()));
  ::setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  std::filesystem::remove_all(base);
  return 0;
}
