/*
 * Stores actions by segue identifier and runs the matching one when that segue is prepared,
 * handing it the destination screen. An action must be stored before its segue is performed. It
 * stays stored after running, so it serves later segues with the same identifier until it is
 * replaced or removed.
 */
#include "Source/shell/module/NLJunctureController.h"

#include "Source/shell/module/NLJunctureError.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

void NLJunctureController::addPreparationForIdentifier(const std::string& identifier, PreparationBlock block) {
  preparations_[identifier] = std::move(block);
}

void NLJunctureController::addPreparationAndPerformSegueWithIdentifier(
    const std::string& identifier, const std::shared_ptr<ui::ViewController>& sourceViewController,
    const std::shared_ptr<void>& sender, PreparationBlock block) {
  // Stored even when the source is null; then no segue is performed and the action waits for a
  // later one.
  addPreparationForIdentifier(identifier, std::move(block));
  if (sourceViewController) sourceViewController->performSegue(identifier, sender);
}

void NLJunctureController::removePreparationForIdentifier(const std::string& identifier) {
  preparations_.erase(identifier);
}

void NLJunctureController::removeAllPreparations() { preparations_.clear(); }

void NLJunctureController::prepareForSegue(const ui::StoryboardSegue* segue) {
  if (!segue) return;
  prepareForIndentifer(segue->identifier(), segue->destinationViewController());
}

void NLJunctureController::prepareForIndentifer(const std::string& identifier,
                                                const std::shared_ptr<ui::ViewController>& viewController) {
  auto it = preparations_.find(identifier);
  // An empty function counts as no action, since calling it would throw.
  if (it == preparations_.end() || !it->second) return;
  // A copy: the action may replace or remove itself.
  auto block = it->second;
  // The action gets the screen inside a navigation controller, not the container: for a stack of A
  // then B it receives A.
  if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(viewController)) {
    auto stack = navigation->viewControllers();
    if (stack.empty()) {
      block(nullptr, NLJunctureError::validViewControllerNotFoundError());
    } else {
      block(stack.front(), std::nullopt);
    }
    return;
  }
  block(viewController, std::nullopt);
}
