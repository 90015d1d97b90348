#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"

namespace ui {

class View;
class BarButtonItem;

// Places a presented controller's view in a container view over the window; subclasses
// (custom presentations) choose the frame and whether the presenter's view goes away.
class PresentationController : public std::enable_shared_from_this<PresentationController> {
 public:
  PresentationController(const std::shared_ptr<ViewController>& presented,
                         const std::shared_ptr<ViewController>& presenting);
  virtual ~PresentationController() = default;

  std::shared_ptr<ViewController> presentedViewController() const { return presented_.lock(); }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  std::shared_ptr<View> containerView() const { return container_; }
  std::shared_ptr<View> presentedView() const;
  // The style in effect (a popover or a sheet on the phone adapts to full screen).
  ModalPresentationStyle presentationStyle() const { return style_; }

  virtual Rect frameOfPresentedViewInContainerView() const;
  virtual bool shouldRemovePresentersView() const;
  virtual void containerViewWillLayoutSubviews() {}
  virtual void containerViewDidLayoutSubviews() {}
  virtual void presentationTransitionWillBegin() {}
  virtual void presentationTransitionDidEnd(bool completed) { (void)completed; }
  virtual void dismissalTransitionWillBegin() {}
  virtual void dismissalTransitionDidEnd(bool completed) { (void)completed; }

 protected:
  friend class Presentation;
  std::weak_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  std::shared_ptr<View> container_;
  ModalPresentationStyle style_ = ModalPresentationStyle::FullScreen;
};

// What a presentation animator works with.
class TransitionContext {
 public:
  std::shared_ptr<View> containerView() const { return container; }
  std::shared_ptr<ViewController> fromViewController() const { return from; }
  std::shared_ptr<ViewController> toViewController() const { return to; }
  std::shared_ptr<View> fromView() const;
  std::shared_ptr<View> toView() const;
  Rect finalFrameForViewController(const std::shared_ptr<ViewController>& vc) const;
  Rect initialFrameForViewController(const std::shared_ptr<ViewController>& vc) const;
  bool isAnimated() const { return animated; }
  // The animator calls this once its animation is over.
  void completeTransition(bool didComplete);
  bool transitionWasCancelled() const { return false; }

  std::shared_ptr<View> container;
  std::shared_ptr<ViewController> from;
  std::shared_ptr<ViewController> to;
  bool presenting = true;
  bool animated = true;
  Rect presentedFinalFrame;
  std::function<void(bool)> onComplete;
  bool completed = false;
};

class AnimatedTransitioning {
 public:
  virtual ~AnimatedTransitioning() = default;
  // The context may be null (asked outside a transition).
  virtual double transitionDuration(const TransitionContext* context) const = 0;
  virtual void animateTransition(TransitionContext& context) = 0;
};

class TransitioningDelegate {
 public:
  virtual ~TransitioningDelegate() = default;
  virtual std::shared_ptr<PresentationController> presentationController(
      const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
      const std::shared_ptr<ViewController>& source) {
    (void)presented; (void)presenting; (void)source;
    return nullptr;
  }
  virtual std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(
      const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
      const std::shared_ptr<ViewController>& source) {
    (void)presented; (void)presenting; (void)source;
    return nullptr;
  }
  virtual std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(
      const std::shared_ptr<ViewController>& dismissed) {
    (void)dismissed;
    return nullptr;
  }
};

namespace PopoverArrowDirection {
inline constexpr unsigned Up = 1;
inline constexpr unsigned Down = 2;
inline constexpr unsigned Left = 4;
inline constexpr unsigned Right = 8;
inline constexpr unsigned Any = 15;
}  // namespace PopoverArrowDirection

class PopoverPresentationController;

class PopoverPresentationControllerDelegate {
 public:
  virtual ~PopoverPresentationControllerDelegate() = default;
  // The style on a compact (phone) screen: full screen unless the delegate says None.
  virtual ModalPresentationStyle adaptivePresentationStyle(PresentationController& controller) {
    (void)controller;
    return ModalPresentationStyle::FullScreen;
  }
  virtual void prepareForPopoverPresentation(PopoverPresentationController& p) { (void)p; }
  virtual bool popoverPresentationControllerShouldDismissPopover(PopoverPresentationController& p) {
    (void)p;
    return true;
  }
  virtual void popoverPresentationControllerDidDismissPopover(PopoverPresentationController& p) { (void)p; }
  // After a rotation: the delegate may move the anchor.
  virtual void willRepositionPopover(PopoverPresentationController& p, Rect& rect, std::shared_ptr<View>& view) {
    (void)p; (void)rect; (void)view;
  }
};

class PopoverPresentationController : public PresentationController {
 public:
  using PresentationController::PresentationController;
  std::shared_ptr<View> sourceView() const { return sourceView_.lock(); }
  void setSourceView(const std::shared_ptr<View>& v) { sourceView_ = v; }
  Rect sourceRect() const { return sourceRect_; }
  void setSourceRect(Rect r) { sourceRect_ = r; }
  std::shared_ptr<BarButtonItem> barButtonItem() const { return barButtonItem_.lock(); }
  void setBarButtonItem(const std::shared_ptr<BarButtonItem>& b) { barButtonItem_ = b; }
  unsigned permittedArrowDirections() const { return arrows_; }
  void setPermittedArrowDirections(unsigned a) { arrows_ = a; }
  std::optional<Color> backgroundColor() const { return background_; }
  void setBackgroundColor(std::optional<Color> c) { background_ = c; }
  std::shared_ptr<PopoverPresentationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<PopoverPresentationControllerDelegate>& d) { delegate_ = d; }

  // Room between the anchor and the panel, taken by the arrow.
  static constexpr double kArrowHeight = 13;

  Rect frameOfPresentedViewInContainerView() const override;
  bool shouldRemovePresentersView() const override;
  void presentationTransitionWillBegin() override;
  void containerViewDidLayoutSubviews() override;
  // A tap outside the popover, as a person would: asks the delegate, dismisses, tells it.
  bool dismissByTappingOutside();
  // A tap outside as the window takes it: while a field in the popover holds typed text it does
  // what Escape does there (the screen's own way out, else it stays), never dropping the text;
  // otherwise dismissByTappingOutside. True when the popover went.
  bool tapOutside();
  // After a rotation the delegate may move the anchor; the popover follows.
  void reposition();

 private:
  std::weak_ptr<View> sourceView_;
  Rect sourceRect_;
  std::weak_ptr<BarButtonItem> barButtonItem_;
  unsigned arrows_ = PopoverArrowDirection::Any;
  std::optional<Color> background_;
  std::weak_ptr<PopoverPresentationControllerDelegate> delegate_;
  std::shared_ptr<View> chrome_;  // drawn behind the presented view

  Rect anchorInContainer() const;
  void updateChrome();
};

}  // namespace ui
