/*
 * Wraps a first screen in the setup flow's navigation controller, adjusts the bar whenever it
 * appears and passes errors to the screen on top.
 */
#include "Source/account/Setup/MTSetupViewController.h"

#include "Source/account/Setup/MTSetupPresenter.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/shell/module/MTAbstractError.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"

std::shared_ptr<MTSetupViewController> MTSetupViewController::withRoot(const std::shared_ptr<ui::ViewController>& root) {
  auto navigation = std::make_shared<MTSetupViewController>();
  // A null root, as from a presenter that prepares no scene, leaves the stack empty.
  if (root) navigation->setViewControllers({root});
  return navigation;
}

void MTSetupViewController::viewWillAppear(bool animated) {
  ui::NavigationController::viewWillAppear(animated);
  setNavigationBarHidden(ui::Application::shared().idiom() != ui::UserInterfaceIdiom::Phone);
  navigationBar()->setTranslucent(false);
}

void MTSetupViewController::showError(const MTAbstractError& error) {
  if (auto screen = std::dynamic_pointer_cast<KVViewController>(topViewController())) screen->showError(error);
}
