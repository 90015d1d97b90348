#pragma once

#include <functional>
#include <memory>

#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/ViewController.h"

// The window's root for the whole life of the process: one child at a time (the login screen,
// the phone's dashboard navigation or the tablet's split view), replaced with a horizontal
// slide. A full-screen controller presented on it becomes its content; any other style is a
// real modal.
class MTRootViewController : public ui::ViewController {
 public:
  static constexpr double kTransitionDuration = 0.24;

  void loadView() override;

  void presentViewController(const std::shared_ptr<ui::ViewController>& viewController, bool animated,
                             std::function<void()> completion = {});
  void presentViewController(const std::shared_ptr<ui::ViewController>& viewController,
                             MTTransitionDirection direction, bool animated, std::function<void()> completion = {});
  // Dismisses only an over-current-context modal; otherwise the completion runs at once.
  void dismissModalViewControllerAnimated(bool animated, std::function<void()> completion = {});

  ui::Rect mt_startFrameForTransitionDirection(MTTransitionDirection direction) const;
  ui::Rect mt_endFrameForTransitionDirection(MTTransitionDirection direction) const;
  ui::Rect mt_pushFrameForTransitionDirection(MTTransitionDirection direction) const;

  const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
  std::shared_ptr<ui::ViewController> visibleViewController() const { return visibleViewController_; }

 private:
  void mt_setupContainerView();
  void mt_transition(const std::shared_ptr<ui::ViewController>& from, const std::shared_ptr<ui::ViewController>& to,
                     ui::Rect startFrame, ui::Rect pushFrame, bool animated, std::function<void()> completion);

  std::shared_ptr<ui::View> containerView_;
  std::shared_ptr<ui::ViewController> visibleViewController_;
};
