#include "Source/account/Settings/MTSettingsMainViewController.h"

#include "Source/account/Settings/MTSettingsMain.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"

void MTSettingsMainViewController::registerStoryboard() {
  ui::Storyboard::registerScene(
      kStoryboard, "settings",
      [] { return KVOrientedNavigationController::withRoot(std::make_shared<MTSettingsMainViewController>()); }, true);
}

void MTSettingsMainViewController::viewDidLoad() {
  KVSettingsBasicViewController::viewDidLoad();
  setUpMainNavigation();
}

void MTSettingsMainViewController::setUpMainNavigation() {
  setTitle(KVSettingsProtocol::localized("navigation_navigation_settings"));
  std::weak_ptr<MTSettingsMainViewController> weak = sharedAs<MTSettingsMainViewController>();
  auto close = ui::BarButtonItem::withTitle(KVSettingsProtocol::localized("payments_signature_close"),
                                            ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
                                              if (auto self = weak.lock()) self->closeAction();
                                            });
  navigationItem()->setLeftBarButtonItem(close);
  closeBarButton_ = close;
}

void MTSettingsMainViewController::closeAction() {
  std::shared_ptr<ui::ViewController> shown = navigationController();
  if (!shown) shown = sharedAs<ui::ViewController>();
  // The screen that presented the settings closes them, with whatever they present (the
  // merchant selector at the end of a change of merchant). Asked of the settings themselves,
  // only what they present would go, and they would stay, showing the merchant before.
  if (auto presenter = shown->presentingViewController()) presenter->dismiss(true);
}

std::shared_ptr<KVSettingsProtocol> MTSettingsMainViewController::makeSettings() {
  return std::make_shared<MTSettingsMain>();
}
