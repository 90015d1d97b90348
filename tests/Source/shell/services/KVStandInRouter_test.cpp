/*
 * Drives a KVStandInRouter installed as the shared router and checks the state it leaves: the
 * automatic login result, the logged push calls, the key chain and the user defaults. The login
 * attempt at the entry point runs on a later pass of the main run loop, so a test has to drain
 * that loop before reading the result.
 */
#include <gtest/gtest.h>

#include "Source/shell/KVStandInRouter.h"
#include "Source/shell/MTNotificationManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/Source/shell/services/ShellServicesFixture.h"

namespace {

class KVStandInRouterTest : public ShellServicesFixture {
 public:
  void SetUp() override {
    ShellServicesFixture::SetUp();
    standIn_ = std::make_shared<KVStandInRouter>();
    MTFeatureRouterProtocol::setShared(standIn_);
  }
  std::shared_ptr<KVStandInRouter> standIn_;
};

TEST_F(KVStandInRouterTest, TheEntryPointRestoresTheStoredLoginOnTheNextPass) {
  storeLogin({});
  standIn_->setupInitialApplicationEntryPoint();
  EXPECT_FALSE(standIn_->automaticLoginResult());  // not inside the call
  foundation::RunLoop::main().drain();
  // The result is empty until an attempt has run, then holds true or false, so it is asserted
  // present before being dereferenced.
  ASSERT_TRUE(standIn_->automaticLoginResult());
  EXPECT_TRUE(*standIn_->automaticLoginResult());
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"push.registerForRemoteNotifications"}));
  EXPECT_TRUE(configuration()->appUser()->token());
}

TEST_F(KVStandInRouterTest, WithoutAStoredLoginNothingIsAskedFor) {
  standIn_->setupInitialApplicationEntryPoint();
  foundation::RunLoop::main().drain();
  ASSERT_TRUE(standIn_->automaticLoginResult());
  EXPECT_FALSE(*standIn_->automaticLoginResult());
  EXPECT_TRUE(log_->calls.empty());
}

TEST_F(KVStandInRouterTest, TheTopmostControllerFollowsThePresentations) {
  auto window = ui::Window::create();
  window->setRootViewController(standIn_->rootViewController());
  window->makeKeyAndVisible();
  // Two calls must give the same controller, because the window keeps the one it was handed.
  EXPECT_EQ(standIn_->rootViewController(), standIn_->rootViewController());
  EXPECT_EQ(standIn_->activeModalViewController(), standIn_->rootViewController());
  auto first = std::make_shared<ui::ViewController>();
  auto second = std::make_shared<ui::ViewController>();
  // The presentations chain root, first, second, so the lookup has to go past first to the end.
  standIn_->rootViewController()->present(first, false);
  first->present(second, false);
  EXPECT_EQ(standIn_->activeModalViewController(), second);
}

TEST_F(KVStandInRouterTest, SignOutLogsOutAndKeepsTheOtherLoginKeys) {
  StoredLogin login;
  // Staff mode and the experiment below are seeded so that their absence after the logout means
  // something.
  login.staffMode = true;
  auto user = restoreLogin(login);
  ASSERT_TRUE(user);
  MTGroundControl::sharedInstance().updateExperiments(
      foundation::Json::array({{{"experiment", "mx-app-example"}, {"variant", "A"}, {"bucket", 1}}}));
  int cleanups = 0;
  auto token = foundation::NotificationCenter::defaultCenter().addObserver(
      MTCleanupDeeplinkDataNotification, [&](const auto&) { ++cleanups; });

  standIn_->presentLoginScreenViewControllerAndLogout();
  // The observer captures the local counter by reference, so it is removed before the counter goes
  // out of scope.
  foundation::NotificationCenter::defaultCenter().removeObserver(token);

  EXPECT_FALSE(user->token());
  EXPECT_FALSE(user->loginPassword());
  EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));
  EXPECT_FALSE(foundation::UserDefaults::standard().object(kUserStaffMode));
  EXPECT_TRUE(MTGroundControl::sharedInstance().experiments().empty());
  EXPECT_EQ(cleanups, 1);
  // The user id outlives the logout, unlike the token.
  EXPECT_EQ(KVBasicStore::stringForKey(kUserIdStoreKey), "900001");
  EXPECT_FALSE(KVConfigurationManager::sharedMananger().autologin());
  ASSERT_TRUE(standIn_->automaticLoginResult());
  EXPECT_FALSE(*standIn_->automaticLoginResult());
}

}  // namespace
