#include "platform/ui/ApplicationMain.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

std::atomic<bool> gStopRequested{false};

extern "C" void requestStop(int) { gStopRequested.store(true); }

}  // namespace

std::function<void()> applicationPass(std::function<void()> afterEachPass) {
  return [afterEachPass = std::move(afterEachPass)] {
    // A copy: laying out may show or close a window.
    const auto windows = Application::shared().windows();
    for (const auto& window : windows) {
      if (window && !window->isHidden()) window->layoutIfNeeded();
    }
    if (afterEachPass) afterEachPass();
  };
}

int ApplicationMain(const std::shared_ptr<ApplicationDelegate>& delegate, const ApplicationMainOptions& options) {
  auto& loop = foundation::RunLoop::main();
  loop.adoptCurrentThreadAsMain();
  gStopRequested.store(false);
  auto previousInt = std::signal(SIGINT, requestStop);
  auto previousTerm = std::signal(SIGTERM, requestStop);

  // A signal handler may not touch the run loop: a watcher thread hands the request over. It
  // looks every 50 ms, and ends at once when the loop has ended (the process does not wait).
  std::mutex watcherMutex;
  std::condition_variable watcherWake;
  bool finished = false;
  std::thread watcher([&] {
    std::unique_lock lock(watcherMutex);
    while (!finished) {
      if (gStopRequested.exchange(false)) foundation::RunLoop::main().post([] { foundation::RunLoop::main().stop(); });
      watcherWake.wait_for(lock, std::chrono::milliseconds(50));
    }
  });

  auto& application = Application::shared();
  application.setDelegate(delegate);
  application.launch(options.launchOptions);
  if (options.runSeconds) loop.postAfter(*options.runSeconds, [] { foundation::RunLoop::main().stop(); });
  loop.run(applicationPass(options.afterEachPass));
  application.terminate();
  loop.drain();

  {
    std::lock_guard lock(watcherMutex);
    finished = true;
  }
  watcherWake.notify_all();
  watcher.join();
  std::signal(SIGINT, previousInt);
  std::signal(SIGTERM, previousTerm);
  return 0;
}

}  // namespace ui
