/*
 * Styles the navigation bar when the view loads and lets the top screen decide the orientations.
 */
#include "Source/shell/module/KVOrientedNavigationController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/View.h"

std::shared_ptr<KVOrientedNavigationController> KVOrientedNavigationController::withRoot(
    const std::shared_ptr<ui::ViewController>& root) {
  auto navigation = std::make_shared<KVOrientedNavigationController>();
  // A null root leaves the stack empty instead of putting a null screen on it.
  if (root) navigation->setViewControllers({root}, false);
  return navigation;
}

void KVOrientedNavigationController::viewDidLoad() {
  ui::NavigationController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::white());
  auto caret = ui::Image::named("Caret-back");
  navigationBar()->setBackIndicatorImage(caret);
  navigationBar()->setBackIndicatorTransitionMaskImage(caret);
  mt_adjustNavigationBarPosition();
}

unsigned KVOrientedNavigationController::supportedInterfaceOrientations() const {
  // Asked again at each call, so a push or pop can change the answer; an empty stack uses the base
  // class's.
  if (auto top = topViewController()) return top->supportedInterfaceOrientations();
  return ui::NavigationController::supportedInterfaceOrientations();
}

void KVOrientedNavigationController::mt_adjustNavigationBarPosition() {
  auto bar = navigationBar();
  ui::Rect frame = bar->frame();
  // Read at the time of the call: a 20-point status bar gives y = 20, and a later height change
  // needs another call.
  frame.origin.y = ui::Application::shared().statusBarFrame().height();
  bar->setFrame(frame);
}
