#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/shell/module/NLJunctureController.h"

namespace ui {
class ViewController;
}

// Opening storyboard screens by scene identifier from any view controller (the receiver).
class UIViewControllerJuncture {
 public:
  // Receives the view controller about to be shown, or the error when there is none; it runs
  // before the push or presentation so that the caller can configure the new screen.
  using Completion = NLJunctureController::PreparationBlock;

  // The scene of the storyboard named `storyboard` (the receiver's own storyboard when none is
  // named), its initial scene without identifier; when that gives nothing, a new instance of a
  // registered view-controller class named like the identifier (MTClassRegistry); else none.
  static std::shared_ptr<ui::ViewController> viewControllerWithIdentifier(
      const ui::ViewController& receiver, const std::optional<std::string>& identifier,
      const std::optional<std::string>& storyboard);
  // Pushes the screen onto the receiver's navigation stack (the first screen of a navigation
  // controller scene) or presents it from the receiver, animated; answers whether it did.
  static bool showViewControllerWithIdentifier(const std::shared_ptr<ui::ViewController>& receiver,
                                               const std::optional<std::string>& identifier,
                                               const std::optional<std::string>& storyboard, bool pushing,
                                               const Completion& completion);
  static bool pushViewControllerWithIdentifier(const std::shared_ptr<ui::ViewController>& receiver,
                                               const std::optional<std::string>& identifier,
                                               const std::optional<std::string>& storyboard,
                                               const Completion& completion) {
    return showViewControllerWithIdentifier(receiver, identifier, storyboard, true, completion);
  }
  static bool presentViewControllerWithIdentifier(const std::shared_ptr<ui::ViewController>& receiver,
                                                  const std::optional<std::string>& identifier,
                                                  const std::optional<std::string>& storyboard,
                                                  const Completion& completion) {
    return showViewControllerWithIdentifier(receiver, identifier, storyboard, false, completion);
  }
};
