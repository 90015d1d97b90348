#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Source/shell/router/MTRouterModules.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Label;
}

// The root of the tablet's detail navigation: one feature screen at a time, replaced with a
// vertical slide between menu features and a horizontal one around the restricted-user screen.
// A screen asked for while a slide runs is kept (the latest wins) and slides in when the running
// slide ends. The title view follows the screen's title and, on the tablet, the merchant's name.
class MTSplitDetailContainerViewController : public ui::ViewController {
 public:
  static constexpr double kTransitionDuration = 0.24;

  static std::shared_ptr<MTSplitDetailContainerViewController> create();
  ~MTSplitDetailContainerViewController() override;

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void setTitle(std::string title) override;

  // Nothing when the controller is the visible one; otherwise as direction 0.
  void presentViewController(const std::shared_ptr<ui::ViewController>& viewController, bool animated,
                             std::function<void()> completion = {});
  void presentViewController(const std::shared_ptr<ui::ViewController>& viewController,
                             MTTransitionDirection direction, bool animated, std::function<void()> completion = {});

  ui::Rect mt_startFrameForTransitionDirection(MTTransitionDirection direction) const;
  ui::Rect mt_endFrameForTransitionDirection(MTTransitionDirection direction) const;
  ui::Rect mt_pushFrameForTransitionDirection(MTTransitionDirection direction) const;

  const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
  std::shared_ptr<ui::ViewController> visibleViewController() const { return visibleViewController_; }
  const std::shared_ptr<ui::View>& titleview() const { return titleview_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& subTitleLabel() const { return subTitleLabel_; }
  bool animationLock() const { return animationLock_; }

 private:
  struct Request {
    std::shared_ptr<ui::ViewController> viewController;
    MTTransitionDirection direction = MTTransitionDirectionNone;
    bool animated = false;
    std::function<void()> completion;
  };
  void mt_setupContainerView();
  void mt_setupTitleView();
  void mt_registerObserver();
  void mt_merchantDidChange();
  void mt_addChildViewController(const std::shared_ptr<ui::ViewController>& viewController);
  void mt_transition(Request request);
  void mt_slideEnded();
  // The bar shows the title of the screen on show.
  void mt_takeTitleOf(const std::shared_ptr<ui::ViewController>& screen);

  std::shared_ptr<ui::View> containerView_;
  std::shared_ptr<ui::ViewController> visibleViewController_;
  std::shared_ptr<ui::View> titleview_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> subTitleLabel_;
  bool animationLock_ = false;
  // Asked for while a slide ran: shown when it ends. Completions of requests it replaced run
  // when it is shown, before its own.
  std::optional<Request> pending_;
  std::vector<std::function<void()>> supersededCompletions_;
  foundation::ObserverToken merchantObserver_;
};
