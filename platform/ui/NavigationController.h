#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ui {

class NavigationBar;
class NavigationController;
class ScreenEdgePanGestureRecognizer;
class Toolbar;

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void willShowViewController(NavigationController& nav, const std::shared_ptr<ViewController>& vc,
                                      bool animated) { (void)nav; (void)vc; (void)animated; }
  virtual void didShowViewController(NavigationController& nav, const std::shared_ptr<ViewController>& vc,
                                     bool animated) { (void)nav; (void)vc; (void)animated; }
};

// A stack of controllers with a navigation bar (and an optional toolbar). Only the top
// controller's view is shown, below the bar. Animated pushes and pops end after
// kTransitionDuration on the run loop's clock.
class NavigationController : public ViewController {
 public:
  static constexpr double kTransitionDuration = 0.35;
  static constexpr double kBarHeight = 44;
  static constexpr double kToolbarHeight = 44;

  NavigationController() = default;
  static std::shared_ptr<NavigationController> withRoot(const std::shared_ptr<ViewController>& root);

  std::vector<std::shared_ptr<ViewController>> viewControllers() const { return childViewControllers(); }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated = false);
  std::shared_ptr<ViewController> topViewController() const;
  // The top controller, or what it presents.
  std::shared_ptr<ViewController> visibleViewController() const;

  void pushViewController(const std::shared_ptr<ViewController>& vc, bool animated);
  std::shared_ptr<ViewController> popViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& vc,
                                                                   bool animated);
  // True while a push or pop is running.
  bool isTransitioning() const { return transitioning_; }

  std::shared_ptr<NavigationBar> navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  std::shared_ptr<Toolbar> toolbar();
  bool isToolbarHidden() const { return toolbarHidden_; }
  void setToolbarHidden(bool hidden, bool animated = false);
  std::shared_ptr<ScreenEdgePanGestureRecognizer> interactivePopGestureRecognizer();

  std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NavigationControllerDelegate>& d) { delegate_ = d; }

  void loadView() override;
  void viewWillTransitionToSize(Size size, TransitionCoordinator& coordinator) override;
  unsigned supportedInterfaceOrientations() const override;
  // The top screen first; else, on a pushed screen, the way back the bar offers (its back
  // button, or the one item the screen put in its place), and on the first screen of a presented
  // navigation the close item at the left of its bar, while a tap would reach it, unless the
  // screen holds typed text.
  bool escapePressed() override;

  // The frame the top controller's view gets.
  Rect contentFrame();
  // A controller removed from this stack by re-parenting.
  void childWasRemoved(const std::shared_ptr<ViewController>& vc);

 private:
  bool isPresentedOnTop();
  void show(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
            bool animated, const std::vector<std::shared_ptr<ViewController>>& leaving);
  void layoutBars();
  void refreshBar();

  std::shared_ptr<NavigationBar> bar_;
  std::shared_ptr<Toolbar> toolbar_;
  std::shared_ptr<ScreenEdgePanGestureRecognizer> popGesture_;
  bool barHidden_ = false;
  bool toolbarHidden_ = true;
  bool transitioning_ = false;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
};

}  // namespace ui
