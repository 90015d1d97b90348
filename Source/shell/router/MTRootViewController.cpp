/*
 * Replaces the content of one container view by sliding the old child out and the new one in, and
 * passes controllers of other styles to the ordinary modal presentation. The public calls turn a
 * direction into a start frame for the incoming view and a push frame for the outgoing one, and
 * mt_transition does the swap. visibleViewController_ links one swap to the next: it is the child
 * that slides out, and it changes only when a swap completes.
 */
#include "Source/shell/router/MTRootViewController.h"

#include "platform/ui/View.h"

namespace {

// Serves as both root and container. It starts with an empty frame, and the flexible mask lets it
// follow its parent's size.
std::shared_ptr<ui::View> flexibleWhiteView() {
  auto view = std::make_shared<ui::View>(ui::Rect());
  view->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  view->setTranslatesAutoresizingMaskIntoConstraints(true);
  view->setBackgroundColor(ui::Color::white());
  return view;
}

}  // namespace

void MTRootViewController::loadView() {
  // The root must be set first, as mt_setupContainerView reads view() for the bounds and as the
  // parent.
  setView(flexibleWhiteView());
  mt_setupContainerView();
}

void MTRootViewController::mt_setupContainerView() {
  containerView_ = flexibleWhiteView();
  containerView_->setFrame(view()->bounds());
  view()->addSubview(containerView_);
}

void MTRootViewController::presentViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                 bool animated, std::function<void()> completion) {
  // With no direction the start and push frames both equal the container's bounds, so the screens
  // change places without a slide.
  presentViewController(viewController, MTTransitionDirectionNone, animated, std::move(completion));
}

void MTRootViewController::presentViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                 MTTransitionDirection direction, bool animated,
                                                 std::function<void()> completion) {
  // No controller leaves the present child in place, but the caller's completion still runs.
  if (!viewController) {
    if (completion) completion();
    return;
  }
  // A modal goes on top of the current child, so visibleViewController_ stays as it is.
  if (viewController->modalPresentationStyle() != ui::ModalPresentationStyle::FullScreen) {
    present(viewController, animated, std::move(completion));
    return;
  }
  view();  // the container exists from here on
  mt_transition(visibleViewController_, viewController, mt_startFrameForTransitionDirection(direction),
                mt_pushFrameForTransitionDirection(direction), animated, std::move(completion));
}

void MTRootViewController::dismissModalViewControllerAnimated(bool animated, std::function<void()> completion) {
  auto presented = presentedViewController();
  // The presenter test leaves alone a modal that some other controller put up.
  if (presented && presented->presentingViewController().get() == this &&
      presented->modalPresentationStyle() == ui::ModalPresentationStyle::OverCurrentContext) {
    presented->dismiss(animated, std::move(completion));
    return;
  }
  if (completion) completion();
}

// Where the incoming view waits. In a container 1000 wide, Forward starts at x 1000 and moves left
// to 0, while Backward starts at -1000 and moves right. The split view's FromLeft and FromRight
// fall to the default here and give no offset.
ui::Rect MTRootViewController::mt_startFrameForTransitionDirection(MTTransitionDirection direction) const {
  const double w = containerView_ ? containerView_->width() : 0;
  const double h = containerView_ ? containerView_->height() : 0;
  switch (direction) {
    case MTTransitionDirectionBackward: return {-w, 0, w, h};
    case MTTransitionDirectionForward: return {w, 0, w, h};
    default: return {0, 0, w, h};
  }
}

ui::Rect MTRootViewController::mt_endFrameForTransitionDirection(MTTransitionDirection) const {
  const double w = containerView_ ? containerView_->width() : 0;
  const double h = containerView_ ? containerView_->height() : 0;
  return {0, 0, w, h};
}

// Mirrors the start frame so that both views move the same way: in a container 1000 wide, Forward
// sends the old view to x -1000 while the new one comes in from 1000.
ui::Rect MTRootViewController::mt_pushFrameForTransitionDirection(MTTransitionDirection direction) const {
  const double w = containerView_ ? containerView_->width() : 0;
  const double h = containerView_ ? containerView_->height() : 0;
  switch (direction) {
    case MTTransitionDirectionBackward: return {w, 0, w, h};
    case MTTransitionDirectionForward: return {-w, 0, w, h};
    default: return {0, 0, w, h};
  }
}

void MTRootViewController::mt_transition(const std::shared_ptr<ui::ViewController>& from,
                                         const std::shared_ptr<ui::ViewController>& to, ui::Rect startFrame,
                                         ui::Rect pushFrame, bool animated, std::function<void()> completion) {
  auto self = sharedAs<MTRootViewController>();
  // The first child has nothing to slide against, so it fills the container at once. The parent is
  // told before the view goes in and the child after it, the usual order for child controllers.
  if (!from) {
    addChildViewController(to);
    to->view()->setFrame(containerView_->bounds());
    to->view()->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    containerView_->addSubview(to->view());
    to->didMoveToParentViewController(self);
    visibleViewController_ = to;
    if (completion) completion();
    return;
  }
  // The outgoing child is told before the slide that it will leave, and is removed only in the
  // completion, since both must be children while the transition runs.
  from->willMoveToParentViewController(nullptr);
  addChildViewController(to);
  to->view()->setFrame(startFrame);
  to->view()->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  auto fromView = from->view();
  auto toView = to->view();
  // Without animation the duration is 0 but the path is the same, so the completion below does the
  // bookkeeping in both cases.
  transition(from, to, animated ? kTransitionDuration : 0, 0,
             [fromView, toView, pushFrame] {
               // The new view must take the old view's frame before the old one moves; the other
               // way round it would follow it off screen to pushFrame.
               toView->setFrame(fromView->frame());
               fromView->setFrame(pushFrame);
             },
             // Whether or not the slide finished, the new child is the content from now on.
             [self, from, to, completion](bool) {
               // Set before the caller's completion runs, so that a further presentation made from
               // there slides out the right child.
               self->visibleViewController_ = to;
               from->removeFromParentViewController();
               to->didMoveToParentViewController(self);
               if (completion) completion();
             });
}
