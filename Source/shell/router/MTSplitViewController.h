#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace ui {
class BarButtonItem;
class Control;
class Image;
}  // namespace ui
class MTDetailViewNavigationController;
class MTFeatureRouter;
class MTSplitDetailContainerViewController;

// The tablet's frame around the features: the menu in a 220-pt drawer on the left (closed by
// default; opening it pushes the detail to the right) and the detail navigation whose root is
// the detail container. It owns the detail bar's buttons (menu; help and account settings) and
// opens and closes the drawer by button and by a swipe from the left edge.
class MTSplitViewController : public ui::ViewController, public ui::GestureRecognizerDelegate {
 public:
  static constexpr double kDrawerWidth = 220;
  static constexpr double kSwipeThreshold = 80;
  static constexpr double kAnimationDuration = 0.24;
  static constexpr double kSpringDamping = 0.65;
  static constexpr double kBarButtonSize = 44;

  // The router the bar buttons talk to (weak).
  void setRouter(const std::shared_ptr<MTFeatureRouter>& router) { router_ = router; }

  const std::vector<std::shared_ptr<ui::ViewController>>& viewControllers() const { return viewControllers_; }
  void setViewControllers(std::vector<std::shared_ptr<ui::ViewController>> viewControllers) {
    viewControllers_ = std::move(viewControllers);
  }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) override;

  void presentViewController(const std::shared_ptr<ui::ViewController>& viewController, bool animated,
                             std::function<void()> completion = {});
  void presentViewController(const std::shared_ptr<ui::ViewController>& viewController,
                             MTTransitionDirection direction, bool animated, std::function<void()> completion = {});
  // Closes the drawer (0.24 s when open, 0 s when closed); the completion always runs.
  void closeMenuAnimated(bool animated, std::function<void()> completion = {});
  // The drawer is open (or opening): a pop-up over the detail, which Escape closes.
  bool isMenuOpen() const { return masterWidth_ >= 1; }
  bool escapePressed() override;
  void setEnableMenuBarButtonItem(bool enable);
  bool isMenuBarButtonItemEnabled() const { return enableMenuBarButtonItem_; }
  void logout();

  void didTapHelpBarButtonItem(ui::Control& sender);
  void didTapSettingsBarButtonItem(ui::Control& sender);
  void mt_toggleMasterViewController();
  void handleGesture(ui::GestureRecognizer& recognizer);

  std::shared_ptr<ui::BarButtonItem> helpBarButtonItem();
  std::shared_ptr<ui::BarButtonItem> settingsBarButtonItem();
  std::shared_ptr<ui::BarButtonItem> menuBarButtonItem();
  static std::shared_ptr<ui::Image> mt_buttonImageWithImage(const std::shared_ptr<ui::Image>& image);

  const std::shared_ptr<ui::View>& masterViewContainer() const { return masterViewContainer_; }
  const std::shared_ptr<ui::View>& detailViewContainer() const { return detailViewContainer_; }
  double masterWidth() const { return masterWidth_; }
  double detailWidth() const { return detailWidth_; }
  const std::shared_ptr<MTSplitDetailContainerViewController>& detailContainerViewController() const {
    return detailContainerViewController_;
  }
  const std::shared_ptr<MTDetailViewNavigationController>& detailViewNavigationController() const {
    return detailViewNavigationController_;
  }
  const std::shared_ptr<ui::ScreenEdgePanGestureRecognizer>& edgeGestureRecognizer() const { return edgePan_; }

 private:
  void mt_setup();
  static bool traitIdiomIsPad();
  void mt_addChildViewController(const std::shared_ptr<ui::ViewController>& child,
                                 const std::shared_ptr<ui::View>& container);
  void mt_setupRightBarButtonItems();
  void mt_setupFeatureViewController();
  void mt_toggleMenuAnimated(double duration, double width, std::function<void()> completion);
  // What the open drawer covers (a banner) hears that it opened, and once it has closed.
  void mt_tellMenuOpened(bool wasOpen);
  void mt_tellMenuClosed(bool wasOpen);
  void mt_layoutContainers();
  std::shared_ptr<ui::BarButtonItem> mt_barButtonItem(const std::string& imageName, const std::string& label,
                                                      void (MTSplitViewController::*action)(ui::Control&));

  std::weak_ptr<MTFeatureRouter> router_;
  std::vector<std::shared_ptr<ui::ViewController>> viewControllers_;
  std::shared_ptr<ui::View> masterViewContainer_;
  std::shared_ptr<ui::View> detailViewContainer_;
  double masterWidth_ = 0;
  double detailWidth_ = 1024;
  std::shared_ptr<MTSplitDetailContainerViewController> detailContainerViewController_;
  std::shared_ptr<MTDetailViewNavigationController> detailViewNavigationController_;
  std::shared_ptr<ui::ScreenEdgePanGestureRecognizer> edgePan_;
  std::shared_ptr<ui::BarButtonItem> menuItem_;
  bool enableMenuBarButtonItem_ = false;
};
