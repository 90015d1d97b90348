#include "platform/ui/ApplicationMain.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/FontEngine.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// A signal handler may not touch the run loop: it writes a byte to this pipe, whose read end is
// a source of the loop's one wait (no thread looks for the request on a clock).
int gStopPipe[2] = {-1, -1};

extern "C" void requestStop(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a request.
  if (gStopPipe[1] >= 0) {
    [[maybe_unused]] auto written = ::write(gStopPipe[1], &byte, 1);
  }
  errno = saved;
}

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

LaunchPreparation::LaunchPreparation() { detail::FontEngine::prepareInBackground(); }

LaunchPreparation::~LaunchPreparation() { detail::FontEngine::finishPreparing(); }

int ApplicationMain(const std::shared_ptr<ApplicationDelegate>& delegate, const ApplicationMainOptions& options) {
  auto& loop = foundation::RunLoop::main();
  loop.adoptCurrentThreadAsMain();
  foundation::EventSourceId stopSource = 0;
  if (::pipe2(gStopPipe, O_NONBLOCK | O_CLOEXEC) == 0) {
    stopSource = loop.addEventSource(gStopPipe[0], POLLIN, [](short) {
      char bytes[16];
      while (::read(gStopPipe[0], bytes, sizeof bytes) > 0) {
      }
      foundation::RunLoop::main().stop();
    });
  }
  auto previousInt = std::signal(SIGINT, requestStop);
  auto previousTerm = std::signal(SIGTERM, requestStop);

  // Fontconfig and Pango are made ready while the delegate launches (unless a LaunchPreparation
  // started them earlier): the first screen's text needs them.
  const LaunchPreparation preparation;
  auto& application = Application::shared();
  application.setDelegate(delegate);
  application.launch(options.launchOptions);
  if (options.runSeconds) loop.postAfter(*options.runSeconds, [] { foundation::RunLoop::main().stop(); });
  loop.run(applicationPass(options.afterEachPass));
  // Settings changed during the run are written while the application terminates.
  foundation::UserDefaults::startSavingAll();
  application.terminate();
  loop.drain();

  std::signal(SIGINT, previousInt);
  std::signal(SIGTERM, previousTerm);
  if (stopSource) loop.removeEventSource(stopSource);
  for (int& fd : gStopPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  return 0;
}

}  // namespace ui
