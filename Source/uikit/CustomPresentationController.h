/*
 * Declares one object that sizes a presented screen, answers the platform's questions about its
 * transition and runs the animation. It is created with both controllers, hands itself out when
 * asked for a presentation controller or an animator, and then moves the view within the
 * container.
 */
#pragma once

#include <memory>

#include "platform/ui/PresentationController.h"

// Presents a screen (wrapped in a navigation controller by the router) sliding in from the
// right edge and filling the container, keeping the presenting screen under it. It is its own
// transitioning delegate and animator.
class CustomPresentationController : public ui::PresentationController,
                                     public ui::TransitioningDelegate,
                                     public ui::AnimatedTransitioning {
 public:
  // In seconds; both the duration reported to the platform and the animation itself use it, so the
  // two agree.
  static constexpr double kTransitionDuration = 0.3;

  // Sets the presented controller's style to custom.
  static std::shared_ptr<CustomPresentationController> make(const std::shared_ptr<ui::ViewController>& presented,
                                                            const std::shared_ptr<ui::ViewController>& presenting,
                                                            bool presentInFullScreen = true);
  CustomPresentationController(const std::shared_ptr<ui::ViewController>& presented,
                               const std::shared_ptr<ui::ViewController>& presenting, bool presentInFullScreen);

  bool presentInFullScreen() const { return presentInFullScreen_; }
  bool shouldPresentInFullscreen() const { return presentInFullScreen_; }

  ui::Rect frameOfPresentedViewInContainerView() const override;
  // The presenter's view stays in place, so it is there to be uncovered as the screen slides away.
  bool shouldRemovePresentersView() const override { return false; }
  void containerViewWillLayoutSubviews() override;
  // The child gets the full parent size, in line with a frame that fills the container.
  ui::Size sizeForChildContentContainer(ui::Size parentSize) const { return parentSize; }

  std::shared_ptr<ui::PresentationController> presentationController(
      const std::shared_ptr<ui::ViewController>& presented, const std::shared_ptr<ui::ViewController>& presenting,
      const std::shared_ptr<ui::ViewController>& source) override;
  std::shared_ptr<ui::AnimatedTransitioning> animationControllerForPresented(
      const std::shared_ptr<ui::ViewController>& presented, const std::shared_ptr<ui::ViewController>& presenting,
      const std::shared_ptr<ui::ViewController>& source) override;
  std::shared_ptr<ui::AnimatedTransitioning> animationControllerForDismissed(
      const std::shared_ptr<ui::ViewController>& dismissed) override;

  // Without a context there is no transition to time, and the answer is 0.
  double transitionDuration(const ui::TransitionContext* context) const override {
    return context ? kTransitionDuration : 0;
  }
  void animateTransition(ui::TransitionContext& context) override;

 private:
  // Reported by the two getters above; the frame fills the container whatever its value.
  bool presentInFullScreen_ = true;
};
