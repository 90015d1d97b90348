/*
 * Wraps an optional root screen in a navigation stack and, once the view has loaded, gives the bar
 * a custom back arrow and moves it below the status bar.
 */
#include "Source/shell/module/MTDetailViewNavigationController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"

std::shared_ptr<MTDetailViewNavigationController> MTDetailViewNavigationController::withRoot(
    const std::shared_ptr<ui::ViewController>& root) {
  auto navigation = std::make_shared<MTDetailViewNavigationController>();
  // With a null root the stack stays empty instead of holding a null controller.
  if (root) navigation->setViewControllers({root}, false);
  return navigation;
}

void MTDetailViewNavigationController::viewDidLoad() {
  ui::NavigationController::viewDidLoad();
  auto caret = ui::Image::named("Caret-back");
  navigationBar()->setBackIndicatorImage(caret);
  navigationBar()->setBackIndicatorTransitionMaskImage(caret);
  mt_adjustNavigationBarPosition();
}

void MTDetailViewNavigationController::mt_adjustNavigationBarPosition() {
  auto bar = navigationBar();
  ui::Rect frame = bar->frame();
  // Only y changes: a status bar 20 high puts the bar's top at 20.
  frame.origin.y = ui::Application::shared().statusBarFrame().height();
  bar->setFrame(frame);
}
