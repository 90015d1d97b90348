/*
 * Extends the main settings page with changing the merchant and logging out. The two rows' action
 * names arrive in performAction; one starts a setup run with this screen as its delegate, the
 * other asks for confirmation and then ends the session. The setup presenter is held in setup_
 * from the start of a run until the finish or failure callback releases it.
 */
#include "Source/account/Settings/KVSettingsMainViewController.h"

#include "Source/account/Settings/KVSettingsMain.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVSignOut.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "platform/ui/Storyboard.h"

namespace {
constexpr const char* kCategory = "SETTINGS";
}

void KVSettingsMainViewController::registerStoryboard() {
  ui::Storyboard::registerScene(
      kStoryboard, "settings",
      [] { return KVOrientedNavigationController::withRoot(std::make_shared<KVSettingsMainViewController>()); }, true);
}

void KVSettingsMainViewController::viewDidLoad() {
  MTSettingsMainViewController::viewDidLoad();
  // The base call has just created the model through makeSettings, so the configuration can be
  // handed over only now. It must happen before viewWillAppear gives the model to the form: until
  // then the model's configuration is null, and the user and merchant rows would have no text.
  if (auto main = std::dynamic_pointer_cast<KVSettingsMain>(settings())) {
    main->setConfiguration(KVConfigurationManager::sharedMananger().configuration());
  }
}

std::shared_ptr<KVSettingsProtocol> KVSettingsMainViewController::makeSettings() {
  return std::make_shared<KVSettingsMain>();
}

void KVSettingsMainViewController::performAction(const std::string& action) {
  // The names must match the action strings set in MTSettingsMain::fields exactly, colon included;
  // an unknown name does nothing.
  if (action == "changeMerchantAction:") {
    changeMerchantAction();
  } else if (action == "logOutAction:") {
    logOutAction();
  }
}

void KVSettingsMainViewController::changeMerchantAction() {
  Tracking::GASendEventWithCategory(kCategory, "CHANGE_MERCHANT_CLICK");
  presentMerchantSelector();
}

void KVSettingsMainViewController::presentMerchantSelector() {
  setup_ = MTRouterModules::setupPresenter();
  if (!setup_) return;
  std::shared_ptr<MTSetupDelegateProtocol> self = sharedAs<KVSettingsMainViewController>();
  setup_->setDelegate(self);
  setup_->presentMerchantViewFromViewController(sharedAs<ui::ViewController>(), {}, false);
}

void KVSettingsMainViewController::didFinishSetupWithMerchant(const std::shared_ptr<KVMerchant>&,
                                                              const std::shared_ptr<KVPlace>&) {
  setup_.reset();
  closeAction();
}

void KVSettingsMainViewController::didFailSetupWithError(const std::shared_ptr<MTAbstractError>&) {
  setup_.reset();
  // A failed run closes the presented selector without animation and leaves the settings open,
  // whereas a finished one closes both.
  if (presentedViewController()) presentedViewController()->dismiss(false);
}

void KVSettingsMainViewController::logOutAction() {
  // The alert's handler holds the screen weakly, so a pending alert does not keep it alive; if the
  // screen has gone, the confirmation does nothing.
  std::weak_ptr<KVSettingsMainViewController> weak = sharedAs<KVSettingsMainViewController>();
  auto alert = Alert::initWithTitle(std::nullopt, KVSettingsProtocol::localized("login_logout_confirmation"),
                                    KVSettingsProtocol::localized("general_general_dismiss"), {},
                                    std::vector<std::string>{KVSettingsProtocol::localized("login_logout")},
                                    [weak](long, const std::string&) {
                                      if (auto self = weak.lock()) self->mt_logOut();
                                    });
  alert->showFrom(sharedAs<ui::ViewController>());
}

void KVSettingsMainViewController::mt_logOut() {
  Tracking::GASendEventWithCategory(kCategory, "LOGOUT_CLICK");
  // Confirmed: the session ends here, not once the settings have slid away.
  KVSignOut::endSessionNow();
  // The settings normally sit at the root of a navigation controller, and that is what was
  // presented; without one the screen itself is dismissed.
  std::shared_ptr<ui::ViewController> shown = navigationController();
  if (!shown) shown = sharedAs<ui::ViewController>();
  // With no presenter there is no dismissal to wait for, so the sign-out is announced at once.
  // Otherwise it is announced from the dismissal's completion, which captures nothing and so does
  // not depend on this screen still existing.
  if (!shown->presentingViewController()) {
    MTNotificationManager::postUserDidSignOutNotification();
    return;
  }
  shown->dismiss(true, [] { MTNotificationManager::postUserDidSignOutNotification(); });
}
