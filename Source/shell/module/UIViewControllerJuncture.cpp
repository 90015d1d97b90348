/*
 * Finds a screen by identifier and shows it from a receiver, by push or by presentation. The
 * storyboard is tried first and the class registry second, and the completion gets the screen
 * before it appears, or an error when none was found. A null receiver, or a push from outside a
 * navigation stack, ends with false and no completion call, so a caller cannot rely on the
 * completion alone.
 */
#include "Source/shell/module/UIViewControllerJuncture.h"

#include "Source/shell/module/MTClassRegistry.h"
#include "Source/shell/module/NLJunctureError.h"
#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

std::shared_ptr<ui::ViewController> UIViewControllerJuncture::viewControllerWithIdentifier(
    const ui::ViewController& receiver, const std::optional<std::string>& identifier,
    const std::optional<std::string>& storyboard) {
  auto board = storyboard ? ui::Storyboard::named(*storyboard) : receiver.storyboard();
  if (storyboard && !board) foundation::Log::error("Could not find a storyboard named '", *storyboard, "'");
  std::shared_ptr<ui::ViewController> viewController;
  if (board) {
    // A missing scene is logged by the storyboard and answers nothing.
    viewController = identifier ? board->instantiateViewController(*identifier)
                                : board->instantiateInitialViewController();
  }
  // Also reached when the named storyboard does not exist. Without an identifier there is no class
  // name to try, so the answer stays null.
  if (!viewController && identifier) viewController = MTClassRegistry::instantiateViewControllerOfClass(*identifier);
  return viewController;
}

bool UIViewControllerJuncture::showViewControllerWithIdentifier(const std::shared_ptr<ui::ViewController>& receiver,
                                                                const std::optional<std::string>& identifier,
                                                                const std::optional<std::string>& storyboard,
                                                                bool pushing, const Completion& completion) {
  if (!receiver) return false;
  auto viewController = viewControllerWithIdentifier(*receiver, identifier, storyboard);
  // A push that found no screen skips this branch and reports its error at the end of the method,
  // like a failed presentation.
  if (pushing && viewController) {
    auto navigation = receiver->navigationController();
    if (!navigation) {
      foundation::Log::warning("Warning: we tried to push voucher viewcontroller from redemption not in a navigation stack");
      return false;
    }
    // Keeps a navigation controller scene alive while its first screen is taken out of it.
    auto scene = viewController;
    if (auto inner = std::dynamic_pointer_cast<ui::NavigationController>(viewController)) {
      foundation::Log::warning(
          "Warning: trying to push a navigation controller into a navigation stack, using net vc for that");
      auto stack = inner->viewControllers();
      if (stack.empty()) {
        foundation::Log::warning("Warning: viewcontroller inside navigation viewcontroller not found!");
        viewController = nullptr;
      } else {
        viewController = stack.front();
      }
    }
    if (!viewController) {
      if (completion) completion(nullptr, NLJunctureError::validViewControllerNotFoundError());
      return false;
    }
    if (completion) completion(viewController, std::nullopt);
    navigation->pushViewController(viewController, true);
    return true;
  }
  // Presentation takes a navigation controller scene whole, so here the completion receives the
  // navigation controller itself and not its first screen.
  if (viewController) {
    if (completion) completion(viewController, std::nullopt);
    receiver->present(viewController, true);
    return true;
  }
  if (completion) completion(nullptr, NLJunctureError::validViewControllerNotFoundError());
  return false;
}
