/*
 * Presents a panel over a root screen and dismisses it again, with the geometry and the animation
 * supplied by test classes through a transitioning delegate. SidePresentation decides where the
 * panel rests, and Slide moves it in and out, working out the direction from the view hierarchy.
 * Each transition starts inside present or dismiss but finishes only once advance has moved time
 * past the animation, when Slide calls completeTransition and the caller's callback runs.
 */
#include <gmock/gmock.h>

#include "platform/ui/PresentationController.h"
#include "platform/ui/View.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

// A side panel sliding in from the right edge over the presenter, as a custom presentation.
class SidePresentation : public PresentationController {
 public:
  using PresentationController::PresentationController;
  // Pins the panel to the right edge at full height: a container of 1024 by 768 gives {744, 0,
  // 280, 768}.
  Rect frameOfPresentedViewInContainerView() const override {
    const Rect b = containerView()->bounds();
    return {b.width() - 280, 0, 280, b.height()};
  }
  // Keeps the presenter's view in place beneath the panel, which the test checks and which Slide
  // relies on to recognise a dismissal.
  bool shouldRemovePresentersView() const override { return false; }
  void containerViewWillLayoutSubviews() override { ++layouts; }
  int layouts = 0;
};

class Slide : public AnimatedTransitioning {
 public:
  double transitionDuration(const TransitionContext* context) const override { return context ? 0.3 : 0; }
  void animateTransition(TransitionContext& ctx) override {
    ++runs;
    // Only a view that is about to be presented has no superview yet. On dismissal the presenter's
    // view is still in the hierarchy, so control goes to the other branch.
    if (ctx.toViewController() && ctx.toView() && ctx.toView()->superview() == nullptr) {
      // Presenting: start off the right edge and slide to the final frame.
      const Rect final = ctx.finalFrameForViewController(ctx.toViewController());
      // The start frame is set before the animation so there is a distance to cover: with a final
      // x of 744 and a width of 280, the panel starts at 1024.
      ctx.toView()->setFrame(final.offsetBy(final.width(), 0));
      ctx.containerView()->addSubview(ctx.toView());
      // ctx is captured by reference and used again when the animation ends, so it must outlive
      // this call; final is a local and is therefore copied.
      View::animate(transitionDuration(&ctx), [&ctx, final] { ctx.toView()->setFrame(final); },
                    [&ctx](bool finished) { ctx.completeTransition(finished); });
    } else {
      auto from = ctx.fromView();
      // Moves the panel right by its own width, the reverse of the way in. Slide does not detach
      // the view itself; it only reports completion.
      const Rect out = from->frame().offsetBy(from->frame().width(), 0);
      View::animate(transitionDuration(&ctx), [from, out] { from->setFrame(out); },
                    [&ctx](bool finished) { ctx.completeTransition(finished); });
    }
  }
  int runs = 0;
};

class Delegate : public TransitioningDelegate {
 public:
  std::shared_ptr<PresentationController> presentationController(const std::shared_ptr<ViewController>& presented,
                                                                 const std::shared_ptr<ViewController>& presenting,
                                                                 const std::shared_ptr<ViewController>&) override {
    // A copy is kept in the member so the test can compare it with the panel's controller and read
    // its layout count.
    controller = std::make_shared<SidePresentation>(presented, presenting);
    return controller;
  }
  std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(const std::shared_ptr<ViewController>&,
                                                                         const std::shared_ptr<ViewController>&,
                                                                         const std::shared_ptr<ViewController>&) override {
    return slide;
  }
  std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(const std::shared_ptr<ViewController>&) override {
    return slide;
  }
  std::shared_ptr<SidePresentation> controller;
  // One animator serves both directions, so runs reaches 2 after a present and a dismiss.
  std::shared_ptr<Slide> slide = std::make_shared<Slide>();
};

class CustomPresentationTest : public IdiomTest {};

TEST_P(CustomPresentationTest, DelegateSuppliesTheControllerAndTheAnimator) {
  auto log = std::make_shared<std::vector<std::string>>();
  auto root = std::make_shared<RecordingViewController>("root", log);
  auto window = showWindow(root);
  auto panel = std::make_shared<RecordingViewController>("panel", log);
  auto delegate = std::make_shared<Delegate>();
  panel->setModalPresentationStyle(ModalPresentationStyle::Custom);
  panel->setTransitioningDelegate(delegate);
  // Drops what showing the root logged, so the later check sees only entries from the
  // presentation.
  log->clear();
  bool presented = false;
  root->present(panel, true, [&] { presented = true; });
  ASSERT_TRUE(delegate->controller);
  EXPECT_EQ(panel->presentationController(), delegate->controller);
  // The animator has already run once, but the callback must wait for the 0.3 seconds to pass.
  EXPECT_EQ(delegate->slide->runs, 1);
  EXPECT_FALSE(presented);
  advance(0.3);
  EXPECT_TRUE(presented);
  EXPECT_EQ(panel->view()->frame(), (Rect{window->bounds().width() - 280, 0, 280, window->bounds().height()}));
  EXPECT_FALSE(root->view()->isHidden());
  // The root's view never leaves the screen, so no root entries are expected between the panel's.
  EXPECT_THAT(*log, ::testing::ElementsAre("panel.didLoad", "panel.willAppear", "panel.didAppear"));
  window->layoutIfNeeded();
  // At least one layout pass is required; the exact number is left open.
  EXPECT_GE(delegate->controller->layouts, 1);

  bool dismissed = false;
  panel->dismiss(true, [&] { dismissed = true; });
  EXPECT_EQ(delegate->slide->runs, 2);
  advance(0.3);
  EXPECT_TRUE(dismissed);
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_FALSE(panel->view()->superview());
}

INSTANTIATE_TEST_SUITE_P(Idioms, CustomPresentationTest,
                         ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad), idiomName);

}  // namespace
}  // namespace ui::testing
