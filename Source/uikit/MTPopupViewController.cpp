/*
 * Puts a popup over another controller's view and takes it away again, with an optional zoom and
 * fade. Presenting hides a visible navigation bar, adds a touch-catching backdrop behind the
 * content and joins the parent's view and controller trees; dismissing undoes this and ends in one
 * shared cleanup step. A simpler view-only popup fades in and out of a container and tells the
 * alert code when it has left the window.
 */
#include "Source/uikit/MTPopupViewController.h"

#include <utility>

#include "Source/uikit/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

// The dimmed screen beside the pop-up's content, behind it: a tap that goes down and up on it is
// a tap outside the pop-up.
class MTPopupBackdrop : public ui::View {
 public:
  using ui::View::View;
  std::function<void()> tappedOutside;
  void touchesBegan(const ui::Touch& touch) override {
    down_ = touch.view().get() == this;
    ui::View::touchesBegan(touch);
  }
  void touchesEnded(const ui::Touch& touch) override {
    ui::View::touchesEnded(touch);
    // The exchange clears the flag whatever the outcome, so an end without its own begin does
    // nothing. The callback comes last because it can close the popup this view belongs to.
    if (std::exchange(down_, false) && touch.view().get() == this && tappedOutside) tappedOutside();
  }
  void touchesCancelled(const ui::Touch& touch) override {
    down_ = false;
    ui::View::touchesCancelled(touch);
  }

 private:
  bool down_ = false;
};

}  // namespace

void MTPopupViewController::presentAsSubviewFromViewController(const std::shared_ptr<ui::ViewController>& parent,
                                                               bool animated) {
  if (!parent) return;
  parent_ = parent;
  if (auto navigation = parent->navigationController(); navigation && !navigation->isNavigationBarHidden()) {
    navigation->setNavigationBarHidden(true, false);
    // Remembered only when this call hides a visible bar, so that dismissSubview does not reveal
    // one the parent had already hidden.
    restoreNavigationBar_ = true;
  }
  auto root = view();
  auto host = parent->view();
  root->setFrame({0, 0, host->width(), host->height()});
  // The root view owns the backdrop and this class keeps a weak reference, so presenting the same
  // popup again reuses it instead of stacking a second one.
  if (!backdrop_.lock()) {
    // A tap beside the pop-up goes as Escape does: its own close, or nothing while a field in it
    // holds typed text.
    auto backdrop = std::make_shared<MTPopupBackdrop>(root->bounds());
    backdrop->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    // A strong capture would form a cycle: controller, root view, backdrop, closure and back to
    // the controller.
    std::weak_ptr<MTPopupViewController> weakSelf = sharedAs<MTPopupViewController>();
    backdrop->tappedOutside = [weakSelf] {
      auto self = weakSelf.lock();
      if (self && self->isViewLoaded() && self->view()->window()) self->escapePressed();
    };
    // Index 0 puts it below content the subclass has already added, which therefore gets its
    // touches first.
    root->insertSubview(backdrop, 0);
    backdrop_ = backdrop;
  }
  host->addSubview(root);
  root->setCenter({host->bounds().size.width / 2, host->bounds().size.height / 2});
  if (animated) {
    // Starts 30 percent too large and transparent, then settles to normal size; dismissal plays
    // the same change backwards.
    root->setTransform(ui::AffineTransform::makeScale(1.3, 1.3));
    root->setAlpha(0);
    ui::View::animate(kAnimationDuration, [root] {
      root->setAlpha(1);
      root->setTransform(ui::AffineTransform());
    });
  }
  parent->addChildViewController(sharedAs<ui::ViewController>());
  didMoveToParentViewController(parent);
  root->setBackgroundColor(ui::Color::black().withAlpha(0.6));
}

void MTPopupViewController::dismissSubview(bool animated, std::function<void()> completion) {
  if (restoreNavigationBar_) {
    if (auto parent = parent_.lock()) {
      if (auto navigation = parent->navigationController()) navigation->setNavigationBarHidden(false, false);
    }
  }
  if (!animated) {
    mt_dismissOnCompletion(std::move(completion));
    return;
  }
  auto root = view();
  // Held by the completion below, so the popup lives until the fade ends even if the caller drops
  // its last reference.
  auto self = sharedAs<MTPopupViewController>();
  ui::View::animate(
      kAnimationDuration,
      [root] {
        root->setTransform(ui::AffineTransform::makeScale(1.3, 1.3));
        root->setAlpha(0);
      },
      // The popup goes whether or not the fade finished: a caller's completion is never lost.
      [self, completion = std::move(completion)](bool) mutable { self->mt_dismissOnCompletion(std::move(completion)); });
}

// Both the animated and the immediate dismissal end here. The completion runs last, when the view
// and the controller are already detached, so it can present something else.
void MTPopupViewController::mt_dismissOnCompletion(std::function<void()> completion) {
  willMoveToParentViewController(nullptr);
  view()->removeFromSuperview();
  removeFromParentViewController();
  viewWillDisappear(true);
  if (completion) completion();
}

void KVPopupView::addInView(const std::shared_ptr<ui::View>& container, bool animated) {
  if (!container) return;
  setFrame(container->frame());
  auto self = sharedAs<ui::View>();
  if (!animated) {
    container->addSubview(self);
    return;
  }
  // Made transparent before it is added, so it does not flash at full opacity before the fade.
  setAlpha(0);
  container->addSubview(self);
  ui::View::animate(kFadeDuration, [self] { self->setAlpha(1); });
}

void KVPopupView::didMoveToWindow() {
  ui::View::didMoveToWindow();
  // This hook also runs on entering a window; a null window is what marks the departure.
  if (!window()) Alert::popupDidLeave();
}

void KVPopupView::removeFromSuperviewAnimated(bool animated) {
  if (!animated) {
    removeFromSuperview();
    return;
  }
  auto self = sharedAs<ui::View>();
  // The finished flag is ignored, so an interrupted fade still removes the view, and the capture
  // keeps it alive until then.
  ui::View::animate(kFadeDuration, [self] { self->setAlpha(0); }, [self](bool) { self->removeFromSuperview(); });
}
