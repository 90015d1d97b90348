/*
 * Stands in for a router: it holds one plain root controller, tries the automatic login from the
 * main loop and logs out when the sign-out notification arrives.
 * presentLoginScreenViewControllerAndLogout() only posts that notification, so a sign-out posted
 * elsewhere takes the same path. automaticLoginResult_ is empty until the login has been tried,
 * and a sign-out sets it to false.
 */
#include "Source/shell/KVStandInRouter.h"

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/MTGroundControl.h"
#include "Source/shell/MTNotificationManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ViewController.h"

KVStandInRouter::KVStandInRouter() {
  signOutObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
      MTUserDidSignOutNotification, [this](const foundation::Notification& n) { didReceiveSignOutNotification(n); });
}

// The observer captures a bare this, so it must be gone before the router is.
KVStandInRouter::~KVStandInRouter() { foundation::NotificationCenter::defaultCenter().removeObserver(signOutObserver_); }

std::shared_ptr<ui::ViewController> KVStandInRouter::rootViewController() {
  if (!root_) root_ = std::make_shared<ui::ViewController>();
  return root_;
}

void KVStandInRouter::setupInitialApplicationEntryPoint() {
  // Weak, so that a router released before the loop's next pass is neither kept alive nor touched.
  // The router must be owned by a shared_ptr, or lock() yields null and no login is tried.
  std::weak_ptr<KVStandInRouter> weak = weak_from_this();
  foundation::RunLoop::main().post([weak] {
    auto router = weak.lock();
    if (!router) return;
    const bool restored = KVConfigurationManager::sharedMananger().autologin();
    router->automaticLoginResult_ = restored;
    if (restored) {
      KVPushRegistrationManagerProtocol::shared().registerForRemoteNotifications();
      foundation::Log::info("Automatic login restored the stored login");
    } else {
      foundation::Log::info("No stored login to restore; the login screen is not available yet");
    }
  });
}

// Null until rootViewController() has been called once, as the root is made there and not here.
std::shared_ptr<ui::ViewController> KVStandInRouter::activeModalViewController() {
  auto top = root_;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

void KVStandInRouter::presentLoginScreenViewControllerAndLogout() {
  MTNotificationManager::postUserDidSignOutNotification();
}

void KVStandInRouter::didReceiveSignOutNotification(const foundation::Notification&) {
  logoutCurrentUser();
  automaticLoginResult_ = false;
  foundation::Log::info("Logged out; the login screen is not available yet");
}

void KVStandInRouter::logoutCurrentUser() {
  MTGroundControl::sharedInstance().resetExperiments();
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  if (auto user = configuration ? configuration->appUser() : nullptr) {
    user->setToken(std::nullopt);
    user->setLoginPassword(std::nullopt);
    KVManagedObject::persistContext();
  }
  // Outside the test for a user, so the stored token goes even when no user is in memory.
  KVBasicStore::setInKeyChainNilString(std::nullopt, kUserTokenStoreKey);
  (void)foundation::UserDefaults::standard().removeObject(kUserStaffMode);
  MTNotificationManager::postCleanupDeeplinkDataNotification();
}
