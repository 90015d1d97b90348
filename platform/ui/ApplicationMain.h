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

// What the main loop runs after each of its passes, before it waits: the shown windows lay out
// what changed during the pass (a list reloaded from a request's answer shows its rows there, and
// its last row may ask for the next page), then `afterEachPass`. Without it a screen changed by a
// completion, a timer or a posted block would stay unlaid until some input came.
std::function<void()> applicationPass(std::function<void()> afterEachPass = {});

// Starts the text engine (fontconfig, Pango, the regular face) on a thread of its own, so that
// what runs before the first screen's text (screens registered, the delegate's launch) overlaps
// it. Held in main until the run ends: its end waits for that thread, so that the process never
// ends under it. ApplicationMain starts it too if nothing did before.
class LaunchPreparation {
 public:
  LaunchPreparation();
  ~LaunchPreparation();
  LaunchPreparation(const LaunchPreparation&) = delete;
  LaunchPreparation& operator=(const LaunchPreparation&) = delete;
};

// The application main loop: makes the calling thread the main thread, installs the delegate,
// launches (the platform reports activation right after), runs the main run loop until it is
// stopped (foundation::RunLoop::main().stop(), or SIGINT/SIGTERM, or `runSeconds`), then reports
// termination. Answers the process's exit status (0).
int ApplicationMain(const std::shared_ptr<ApplicationDelegate>& delegate, const ApplicationMainOptions& options = {});

}  // namespace ui
