#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Application.h"

namespace ui {

// How the application main loop runs.
struct ApplicationMainOptions {
  // Launch options handed to the delegate.
  std::map<std::string, std::string> launchOptions;
  // Seconds of the run loop's clock after which the loop stops by itself; nothing: until stop().
  std::optional<double> runSeconds;
  // Runs after each pass of the main run loop (the window host handles input and draws there).
  std::function<void()> afterEachPass;
};

// The application main loop: makes the calling thread the main thread, installs the delegate,
// launches (the platform reports activation right after), runs the main run loop until it is
// stopped (foundation::RunLoop::main().stop(), or SIGINT/SIGTERM, or `runSeconds`), then reports
// termination. Answers the process's exit status (0).
int ApplicationMain(const std::shared_ptr<ApplicationDelegate>& delegate, const ApplicationMainOptions& options = {});

}  // namespace ui
