#include "platform/ui/Window.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window(const Rect& frame) : View(frame) {}

std::shared_ptr<Window> Window::create() {
  return std::make_shared<Window>(Application::shared().screenBounds());
}

std::shared_ptr<Window> Window::window() const {
  return std::static_pointer_cast<Window>(std::const_pointer_cast<Responder>(weak_from_this().lock()));
}

void Window::setRootViewController(std::shared_ptr<ViewController> root) {
  if (root == root_) return;
  const bool visible = !isHidden() && Application::shared().keyWindow().get() == this;
  auto old = root_;
  // What the old root presents would stay in the window over the new one: it goes first (an
  // alert of the application's queue comes back over the new root).
  if (old && root && old->presentedViewController()) old->dismiss(false);
  if (old) {
    if (visible) old->beginAppearanceTransition(false, false);
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
    if (visible) old->endAppearanceTransition();
  }
  root_ = std::move(root);
  if (!root_) return;
  auto v = root_->view();
  v->setFrame(bounds());
  v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
  if (visible) root_->beginAppearanceTransition(true, false);
  insertSubview(v, 0);
  if (visible) root_->endAppearanceTransition();
}

void Window::makeKeyWindow() {
  Application::shared().makeKey(std::static_pointer_cast<Window>(shared_from_this()));
}

void Window::makeKeyAndVisible() {
  auto self = std::static_pointer_cast<Window>(shared_from_this());
  Application::shared().registerWindow(self);
  const bool wasVisible = !isHidden() && Application::shared().keyWindow() == self;
  View::setHidden(false);
  Application::shared().makeKey(self);
  if (!wasVisible && root_) {
    root_->beginAppearanceTransition(true, false);
    root_->endAppearanceTransition();
  }
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::setHidden(bool hidden) {
  View::setHidden(hidden);
  if (!hidden) Application::shared().registerWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::holdsTypedText(const View& view) {
  if (view.isHidden()) return false;
  // Whatever takes typing says so itself: a field, a text, an amount edited in place.
  if (view.holdsUnsentText()) return true;
  for (const auto& subview : view.subviews()) {
    if (holdsTypedText(*subview)) return true;
  }
  return false;
}

bool Window::pressEscape() {
  auto top = topPresentedViewController();
  if (!top || top->isBeingDismissed()) return false;
  // An alert goes without a choice (its cancel, when it has one), pop-over or not.
  if (auto alert = std::dynamic_pointer_cast<AlertController>(top)) return alert->escapePressed();
  if (top->escapePressed()) return true;
  if (top == root_) return false;
  // A pop-over goes as a tap outside it goes (its delegate may keep it). Any other presented
  // screen closes only through a close it offers (its screen's own escapePressed, a navigation's
  // close item): one that offers none stays, as a tap could not close it either.
  auto popover = std::dynamic_pointer_cast<PopoverPresentationController>(top->presentationController());
  if (!popover || popover->presentationStyle() != ModalPresentationStyle::Popover) return false;
  if (top->isViewLoaded() && holdsTypedText(*top->view())) return true;
  return popover->dismissByTappingOutside();
}

std::shared_ptr<ViewController> Window::topPresentedViewController() const {
  auto vc = root_;
  while (vc && vc->presentedViewController()) vc = vc->presentedViewController();
  return vc;
}

}  // namespace ui
