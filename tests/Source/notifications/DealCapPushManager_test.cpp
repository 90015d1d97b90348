/*
 * Checks that a deal cap push or a tap on one first asks the server which deals can be raised, and
 * acts on the answer. With such deals the push is shown and a tap opens the cap screen; without
 * them the push stays silent and a tap explains itself in a banner. The sandbox's request log
 * shows when the manager has asked, which the tests need before they can claim that nothing
 * appeared.
 */
#include "Source/notifications/DealCapPushManager.h"

#include <gtest/gtest.h>

#include "Source/notifications/NotivoManager.h"
#include "Source/shell/FeatureManager.h"
#include "platform/ui/NavigationItem.h"
#include "tests/Source/notifications/NotificationsFixture.h"

namespace notifications_test {
namespace {

class DealCapPushManagerTest : public NotificationsFixture {
 protected:
  // Ties the presenter to a screen name, by which the tests recognise the cap screen on top.
  void SetUp() override {
    NotificationsFixture::SetUp();
    registerModule(DealCapPushManager::kCapIncreasePresenter, "MTCapIncreaseViewController");
  }
  std::string merchantUuid() { return sandbox().data().merchantWithId("10001")->value("uuid", ""); }
  // Counts the deal requests that carry can_raise_cap, whatever its value. Other reads of the same
  // deals path are left out.
  std::size_t increasableRequests() {
    std::size_t n = 0;
    for (const auto& request : sandbox().requests("GET", "v2/merchants/" + merchantUuid() + "/deals")) {
      n += request.queryValue("can_raise_cap").has_value() ? 1 : 0;
    }
    return n;
  }
  // Changes the sandbox's own data, so it has to run before the push or tap whose answer it should
  // affect.
  void noDealCanBeRaised() {
    sandbox().data().update([](foundation::Json& data) {
      for (auto& deal : data["deals"]) deal["canRaiseCap"] = false;
    });
  }
  static foundation::Json dealCapPush(double time) { return {{"g", {{"channels", {{"DEAL_CAP", time}}}}}}; }
};

TEST_F(DealCapPushManagerTest, WithIncreasableDealsThePushIsShownAndATapOpensTheCapScreenForTheFirstDeal) {
  loggedInWithDashboard(Idiom::Phone);
  // A precondition: the feature has to be on for this merchant before the push can be expected to
  // show.
  ASSERT_TRUE(FeatureManager::shared().isFeatureEnabled(Feature::dealCap));
  NotivoManager notivo;
  notivo.didReceiveRemoteNotification(dealCapPush(10), ui::ApplicationState::Background, [](int) {});
  ASSERT_TRUE(waitFor([&] { return !center().presented().empty(); }));
  EXPECT_EQ(center().presented()[0].alertBody, PushManager::localized("dealcap_message"));
  EXPECT_EQ(callsStartingWith("SX:pushShown:"), std::vector<std::string>{"SX:pushShown:dealcap_push"});

  // 20 is later than the 10 sent before, so this push counts as new. The first one's local
  // notification stays in the list and is opened below.
  notivo.didReceiveRemoteNotification(dealCapPush(20), ui::ApplicationState::Active, [](int) {});
  ASSERT_TRUE(waitFor([&] { return !banners().empty(); }));
  EXPECT_EQ(banners()[0]->imageName(), "ic_sales_cap");
  settle(InAppNotification::kSlideDuration);
  render("banner-phone-dealcap");

  // The opened notification: the cap screen of the first deal in its own navigation, form sheet.
  calls_->clear();
  ui::LocalNotification opened = center().presented()[0];
  notivo.didReceiveLocalNotification(opened);
  // The screen comes only after the deals have been fetched, hence the wait instead of a check
  // right after the tap.
  ASSERT_TRUE(waitFor([&] { return nameOf(router_->activeModalViewController()) == "MTCapIncreaseViewController"; }));
  auto screen = router_->activeModalViewController();
  auto presenter = std::dynamic_pointer_cast<MTFeatureRefreshProtocol>(
      std::dynamic_pointer_cast<MTAbstractViewController>(screen)->modulePresenter());
  ASSERT_TRUE(presenter);
  EXPECT_EQ(presenter->dealUUID(), "a1f4c2d0-5b7e-4c11-9d3a-000000000101");
  EXPECT_EQ(screen->navigationController()->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
  EXPECT_EQ(callsStartingWith("SX:pushOpened:"), std::vector<std::string>{"SX:pushOpened:dealcap_push"});
  // Its cancel button dismisses it from where it was presented.
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(screen->navigationItem()->leftBarButtonItem()));
  settle();
  EXPECT_NE(nameOf(router_->activeModalViewController()), "MTCapIncreaseViewController");
}

TEST_F(DealCapPushManagerTest, WithoutIncreasableDealsNothingIsShownAndATapSaysSoInABanner) {
  loggedInWithDashboard(Idiom::Phone);
  noDealCanBeRaised();
  NotivoManager notivo;
  notivo.didReceiveRemoteNotification(dealCapPush(10), ui::ApplicationState::Background, [](int) {});
  notivo.didReceiveRemoteNotification(dealCapPush(20), ui::ApplicationState::Active, [](int) {});
  // One request for each push, and no task still running: only then have both answers come, and an
  // empty screen means that nothing was shown.
  ASSERT_TRUE(waitFor([&] { return increasableRequests() == 2 && net::DataTask::runningTaskCount() == 0; }));
  settle(0);
  EXPECT_TRUE(center().presented().empty());
  EXPECT_TRUE(banners().empty());
  EXPECT_EQ(center().vibrationCount(), 0);

  auto manager = std::make_shared<DealCapPushManager>(FeatureManager::shared());
  calls_->clear();
  ASSERT_TRUE(manager->handleNotificationTap("DEAL_CAP"));
  ASSERT_TRUE(waitFor([&] { return !banners().empty(); }));
  EXPECT_EQ(banners()[0]->title(), PushManager::localized("dealcap_already_done"));
  // This banner answers the merchant's tap and is not a push, so it neither vibrates nor counts as
  // shown, while the tap itself is recorded.
  EXPECT_EQ(center().vibrationCount(), 0);
  EXPECT_TRUE(callsStartingWith("SX:pushShown:").empty());
  EXPECT_EQ(callsStartingWith("SX:pushOpened:"), std::vector<std::string>{"SX:pushOpened:dealcap_push"});
  // While that banner is visible a second tap shows nothing more.
  ASSERT_TRUE(manager->handleNotificationTap("DEAL_CAP"));
  // Each tap asks the server again: 2 requests from the pushes, then 3 and 4 from the taps.
  // Waiting for the fourth makes sure the second tap was not simply ignored.
  ASSERT_TRUE(waitFor([&] { return increasableRequests() == 4; }));
  settle(0);
  EXPECT_EQ(banners().size(), 1u);
}

TEST_F(DealCapPushManagerTest, BeforeTheDashboardIsLoadedATapSendsNoRequestAndRecordsNothing) {
  loggedInWithDashboard(Idiom::Phone);
  // Takes the dashboard away again after login, which puts the merchant back to the time before it
  // was loaded.
  currentMerchant()->setDashboardInfo(nullptr);
  calls_->clear();
  // Logging in may already have sent such requests, so the count is compared with this one and not
  // with zero.
  const auto before = increasableRequests();
  EXPECT_FALSE(std::make_shared<DealCapPushManager>(FeatureManager::shared())->handleNotificationTap("DEAL_CAP"));
  settle(0);
  EXPECT_EQ(increasableRequests(), before);
  // Not even the opening of the push is recorded when the tap is turned down.
  EXPECT_TRUE(calls_->empty());
}

}  // namespace
}  // namespace notifications_test
