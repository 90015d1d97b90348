/*
 * Changes the stored user mode and announces each change by notification and tracking event.
 * Leaving administrator mode happens at once; entering it presents a login check and waits for the
 * presenter's callbacks. Success stores the mode before the popup goes, while a cancel only
 * removes the popup and leaves the mode as it was.
 */
#include "Source/account/UserMode/MTSwitchUserModeHelper.h"

#include "Source/account/Login/MTLoginPresenter.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/MTPopupViewController.h"

namespace {

// Takes the check's popup away; `then` runs once it is gone.
void removeCheck(const std::shared_ptr<MTLoginPresenterProtocol>& presenter, std::function<void()> then) {
  auto login = std::dynamic_pointer_cast<MTLoginPresenter>(presenter);
  auto popup = login ? std::dynamic_pointer_cast<MTPopupViewController>(login->viewController()) : nullptr;
  // With no popup to dismiss, the follow-up still runs, at once.
  if (!popup) {
    if (then) then();
    return;
  }
  popup->dismissSubview(true, std::move(then));
}

}  // namespace

void MTSwitchUserModeHelper::enableAdminModeFromViewController(const std::shared_ptr<ui::ViewController>& from) {
  auto presenter = MTLoginPresenter::presenterWithConfiguredDependencies();
  // shared_from_this needs a helper that a shared_ptr already owns; one on the stack would throw
  // here.
  presenter->setRetainedDelegate(shared_from_this());
  presenter->presentViewFromViewController(from, MTPresentationStyleSubview);
}

void MTSwitchUserModeHelper::disableAdminMode() {
  // Stored before the notification, so that an observer reading the configuration finds the new
  // mode.
  KVConfigurationManager::sharedMananger().setUserInAdminMode(false);
  MTNotificationManager::postUserModeDidChangeNotification(false);
  Tracking::GASendEventWithCategory("ADMIN_STAFF_MODE", "CHANGED_TO_STAFF", std::nullopt, std::nullopt);
}

void MTSwitchUserModeHelper::didFinishLogin(const std::shared_ptr<MTLoginPresenterProtocol>& presenter, bool) {
  KVConfigurationManager::sharedMananger().setUserInAdminMode(true);
  MTNotificationManager::postUserModeDidChangeNotification(true);
  Tracking::GASendEventWithCategory("ADMIN_STAFF_MODE", "CHANGED_TO_ADMIN", std::nullopt, std::nullopt);
  // The restricted-user screen is dismissed only once the popup is gone, and stays if the router
  // is of another type.
  removeCheck(presenter, [] {
    if (auto* router = dynamic_cast<MTFeatureRouter*>(&MTFeatureRouterProtocol::sharedRouter())) {
      router->dismissRestrictedUserViewControllerAnimated(true);
    }
  });
}

void MTSwitchUserModeHelper::didFailAutologin(const std::shared_ptr<MTLoginPresenterProtocol>&) {}

bool MTSwitchUserModeHelper::didCancelLogin(const std::shared_ptr<MTLoginPresenterProtocol>& presenter) {
  removeCheck(presenter, nullptr);
  return true;
}
