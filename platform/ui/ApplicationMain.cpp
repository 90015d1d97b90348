#include "platform/ui/ApplicationMain.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/foundation/RunLoop.h"

namespace ui {

namespace {

std::atomic<bool> gStopRequested{false};

extern "C" void requestStop(int) { gStopRequested.store(true); }

}  // namespace

int ApplicationMain(const std::shared_ptr<ApplicationDelegate>& delegate, const ApplicationMainOptions& options) {
  auto& loop = foundation::RunLoop::main();
  loop.adoptCurrentThreadAsMain();
  gStopRequested.store(false);
  auto previousInt = std::signal(SIGINT, requestStop);
  auto previousTerm = std::signal(SIGTERM, requestStop);

  // A signal handler may not touch the run loop: a watcher thread hands the request over.
  std::atomic<bool> finished{false};
  std::thread watcher([&] {
    while (!finished.load()) {
      if (gStopRequested.exchange(false)) foundation::RunLoop::main().post([] { foundation::RunLoop::main().stop(); });
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  auto& application = Application::shared();
  application.setDelegate(delegate);
  application.launch(options.launchOptions);
  if (options.runSeconds) loop.postAfter(*options.runSeconds, [] { foundation::RunLoop::main().stop(); });
  loop.run(options.afterEachPass);
  application.terminate();
  loop.drain();

  finished.store(true);
  watcher.join();
  std::signal(SIGINT, previousInt);
  std::signal(SIGTERM, previousTerm);
  return 0;
}

}  // namespace ui
