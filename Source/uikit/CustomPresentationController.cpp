/*
 * Slides a screen in from the right over its presenter and out again the same way. The object
 * hands itself out as presentation controller and as animator for both directions, so one instance
 * serves the whole presentation. While the screen is up, each layout pass fits it to the container
 * and gives the first screen of a navigation stack its dismiss button.
 */
#include "Source/uikit/CustomPresentationController.h"

#include "Source/shell/module/KVContainerViewController.h"
#include "Source/shell/module/MTAbstractViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

std::shared_ptr<CustomPresentationController> CustomPresentationController::make(
    const std::shared_ptr<ui::ViewController>& presented, const std::shared_ptr<ui::ViewController>& presenting,
    bool presentInFullScreen) {
  // The delegate methods below call shared_from_this, so the object has to be owned by a shared
  // pointer.
  return std::make_shared<CustomPresentationController>(presented, presenting, presentInFullScreen);
}

CustomPresentationController::CustomPresentationController(const std::shared_ptr<ui::ViewController>& presented,
                                                           const std::shared_ptr<ui::ViewController>& presenting,
                                                           bool presentInFullScreen)
    : ui::PresentationController(presented, presenting), presentInFullScreen_(presentInFullScreen) {
  if (presented) presented->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
}

ui::Rect CustomPresentationController::frameOfPresentedViewInContainerView() const {
  auto container = containerView();
  return container ? ui::Rect(0, 0, container->width(), container->height()) : ui::Rect();
}

void CustomPresentationController::containerViewWillLayoutSubviews() {
  // Set again on each pass, so the screen follows a container that changes size.
  if (auto view = presentedView()) view->setFrame(frameOfPresentedViewInContainerView());
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presentedViewController());
  if (!navigation || navigation->viewControllers().empty()) return;
  // Only the bottom screen of the stack gets the button, and only if it is one of the two types
  // tried here. The call recurs with every layout pass, so it has to bear repetition.
  auto first = navigation->viewControllers().front();
  if (auto module = std::dynamic_pointer_cast<MTAbstractViewController>(first)) {
    module->addDismissBarButton();
  } else if (auto container = std::dynamic_pointer_cast<KVContainerViewController>(first)) {
    container->addDismissBarButton();
  }
}

std::shared_ptr<ui::PresentationController> CustomPresentationController::presentationController(
    const std::shared_ptr<ui::ViewController>&, const std::shared_ptr<ui::ViewController>&,
    const std::shared_ptr<ui::ViewController>&) {
  return std::static_pointer_cast<ui::PresentationController>(shared_from_this());
}

std::shared_ptr<ui::AnimatedTransitioning> CustomPresentationController::animationControllerForPresented(
    const std::shared_ptr<ui::ViewController>&, const std::shared_ptr<ui::ViewController>&,
    const std::shared_ptr<ui::ViewController>&) {
  // The animator interface is a separate base of this class, so the cast goes across the hierarchy
  // at run time. The result shares ownership of this same object.
  return std::dynamic_pointer_cast<ui::AnimatedTransitioning>(shared_from_this());
}

std::shared_ptr<ui::AnimatedTransitioning> CustomPresentationController::animationControllerForDismissed(
    const std::shared_ptr<ui::ViewController>&) {
  return std::dynamic_pointer_cast<ui::AnimatedTransitioning>(shared_from_this());
}

void CustomPresentationController::animateTransition(ui::TransitionContext& context) {
  // The platform says which way the transition goes (the presenting controller it reports is
  // the top of the presenter's containment, which need not be the one given at creation).
  const bool presentation = context.presenting;
  auto moving = presentation ? context.toViewController() : context.fromViewController();
  auto movingView = presentation ? context.toView() : context.fromView();
  // Only an arriving view has to be added; a leaving one is already in place.
  if (presentation && movingView && context.containerView()) context.containerView()->addSubview(movingView);
  const ui::Rect finalFrame = context.finalFrameForViewController(moving);
  ui::Rect offScreen = finalFrame;
  // One full width to the right: a final frame at x 0 and 390 wide starts from x 390 when
  // presenting, and ends there when dismissing.
  offScreen.origin.x += finalFrame.size.width;
  if (movingView) movingView->setFrame(presentation ? offScreen : finalFrame);
  auto fromView = context.fromView();
  // The completion uses this plain pointer after the method has returned, so the context must live
  // until the transition is completed.
  ui::TransitionContext* ctx = &context;
  ui::View::animate(
      kTransitionDuration, 0, 0,
      [movingView, presentation, finalFrame, offScreen] {
        if (movingView) movingView->setFrame(presentation ? finalFrame : offScreen);
      },
      [ctx, presentation, fromView](bool finished) {
        // When presenting, the view it comes from is the presenter's and stays; only a dismissed
        // view is taken out, before the platform hears that the transition is over.
        if (!presentation && fromView) fromView->removeFromSuperview();
        ctx->completeTransition(finished);
      });
}
