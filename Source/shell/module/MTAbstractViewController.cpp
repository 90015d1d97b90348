/*
 * Puts module screens on display and closes them again. The static methods show a screen as root,
 * pushed or modal, moving its navigation controller along except when pushing, where the bare
 * screen joins the target's stack. Closing and the floating button both depend on
 * isPresentedModally, asked of the screen and then of its navigation controller. The close
 * button's tap goes to the presenter, whose base implementation comes back to dismissModalView.
 */
#include "Source/shell/module/MTAbstractViewController.h"

#include "Source/shell/module/MTAbstractPresenter.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"

namespace {

// Needs a non-null controller; the callers check that first.
std::shared_ptr<ui::ViewController> navigationOrSelf(const std::shared_ptr<ui::ViewController>& viewController) {
  if (auto navigation = viewController->navigationController()) return navigation;
  return viewController;
}

}  // namespace

bool MTAbstractViewController::isPresentedModally(const ui::ViewController& viewController) {
  // A screen inside a presented navigation controller has a parent and so answers false, which is
  // why callers ask the navigation controller too.
  return !viewController.parentViewController() && viewController.presentingViewController();
}

void MTAbstractViewController::presentRootViewController(const std::shared_ptr<ui::ViewController>& viewController) {
  if (!viewController) return;
  auto delegate = ui::Application::shared().delegate();
  auto window = delegate ? delegate->window() : nullptr;
  if (!window) {
    foundation::Log::error("No window to show ", viewController->className(), " in");
    return;
  }
  window->setRootViewController(navigationOrSelf(viewController));
}

void MTAbstractViewController::stackViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                   const std::shared_ptr<ui::ViewController>& into, bool animated) {
  if (!viewController) return;
  // The stack the screen came with lets it go (it stays alive through this call's reference).
  if (auto own = viewController->navigationController()) own->setViewControllers({});
  auto target = std::dynamic_pointer_cast<ui::NavigationController>(into);
  // The target may be a navigation controller or a screen within one; when neither yields a stack,
  // nothing is pushed.
  if (!target && into) target = into->navigationController();
  if (target) target->pushViewController(viewController, animated);
}

void MTAbstractViewController::presentModalViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                          const std::shared_ptr<ui::ViewController>& from,
                                                          bool animated) {
  if (!viewController || !from) return;
  from->present(navigationOrSelf(viewController), animated);
}

bool MTAbstractViewController::prefersFloatingActionViewHidden() const {
  if (isPresentedModally(*this)) return true;
  auto navigation = navigationController();
  if (!navigation || !isPresentedModally(*navigation)) return false;
  auto stack = navigation->viewControllers();
  // In a presented navigation controller holding A and then B, A hides the floating button and B
  // does not.
  return !stack.empty() && stack.front().get() == this;
}

bool MTAbstractViewController::shouldShowActionView() const {
  return presenter_ ? presenter_->shouldShowActionView() : false;
}

bool MTAbstractViewController::shouldHideActionView() const {
  // The presenter can only add a reason to hide: its false does not keep the button visible on a
  // modal screen.
  if (presenter_ && presenter_->shouldHideActionView()) return true;
  return prefersFloatingActionViewHidden();
}

bool MTAbstractViewController::dismissModalView() {
  auto navigation = navigationController();
  // The order decides what closes: in a presented navigation controller holding A and B, closing B
  // matches the second case and dismisses the whole controller; popping is left for stacks that
  // are not modal.
  if (isPresentedModally(*this)) {
    presentingViewController()->dismiss(true);
  } else if (navigation && isPresentedModally(*navigation)) {
    navigation->presentingViewController()->dismiss(true);
  } else if (navigation) {
    navigation->popViewController(true);
  }
  return true;
}

bool MTAbstractViewController::addDismissBarButton() {
  auto navigation = navigationController();
  // With a second screen on the stack the count is 2 and no button is added. A presenter is
  // required because the tap is handled through it.
  if (!navigation || !isPresentedModally(*navigation) || navigation->viewControllers().size() != 1 || !presenter_) {
    return false;
  }
  auto image = ui::Image::named("ic-close");
  // A missing image gives a zero-sized button, yet the method goes on and answers true.
  const ui::Size size = image ? image->size() : ui::Size{0, 0};
  auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect{0, 0, size.width, size.height});
  button->setImage(image);
  // A picture alone names nothing for assistive tools and scripted runs.
  button->setAccessibilityLabel("Close");
  button->addTarget(sharedAs<MTAbstractViewController>(), &MTAbstractViewController::dismissViewAction,
                    ui::ControlEvent::TouchUpInside);
  auto item = ui::BarButtonItem::withCustomView(button);
  auto parent = parentViewController();
  // Inside a container, the navigation bar shows the container's item, so a button set on this
  // screen's own item would not appear.
  if (parent && parent != navigation) {
    parent->navigationItem()->setLeftBarButtonItem(item);
  } else {
    navigationItem()->setLeftBarButtonItem(item);
  }
  return true;
}

void MTAbstractViewController::dismissViewAction() {
  // Going through the presenter lets an override of eventDismissView act before or instead of
  // closing.
  if (presenter_) presenter_->eventDismissView();
}

void MTAbstractViewController::viewWillAppear(bool animated) {
  KVViewController::viewWillAppear(animated);
  // Runs on every appearance, so the conditions are judged afresh and the left item is replaced by
  // a new button.
  if (ui::Application::shared().isPad()) addDismissBarButton();
}
