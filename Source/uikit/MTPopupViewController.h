#pragma once

#include <functional>
#include <memory>

#include "Source/shell/module/MTAbstractViewController.h"
#include "platform/ui/View.h"

// A screen shown as a popup over another one: a child whose root view covers the parent's view
// with a dark dimming (the subclass lays out its content inside). A tap on the dimming beside the
// content goes as Escape (escapePressed).
class MTPopupViewController : public MTAbstractViewController {
 public:
  static constexpr double kAnimationDuration = 0.25;

  void presentAsSubviewFromViewController(const std::shared_ptr<ui::ViewController>& parent, bool animated);
  // Takes it away; the completion runs once it is gone (also when the fade reports unfinished).
  void dismissSubview(bool animated, std::function<void()> completion = {});

  bool restoreNavigationBar() const { return restoreNavigationBar_; }
  bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
  bool shouldAutorotate() const override { return true; }
  unsigned supportedInterfaceOrientations() const override { return 18; }
  bool prefersFloatingActionViewHidden() const override { return true; }

 private:
  void mt_dismissOnCompletion(std::function<void()> completion);
  std::weak_ptr<ui::ViewController> parent_;
  std::weak_ptr<ui::View> backdrop_;
  bool restoreNavigationBar_ = false;
};

// A plain view shown as a popup over a container view with a fade.
class KVPopupView : public ui::View {
 public:
  static constexpr double kFadeDuration = 0.38;
  using ui::View::View;

  void addInView(const std::shared_ptr<ui::View>& container, bool animated);
  void removeFromSuperviewAnimated(bool animated);
  // Gone from the window: the application's next alert or pop-up may come up.
  void didMoveToWindow() override;
};
