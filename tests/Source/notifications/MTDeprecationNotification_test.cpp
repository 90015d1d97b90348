#include "Source/notifications/MTDeprecationNotification.h"

#include <gtest/gtest.h>

#include "Source/notifications/NotivoManager.h"
#include "Source/shell/UIDeviceRedemption.h"
#include "platform/foundation/Calendar.h"
#include "tests/Source/notifications/NotificationsFixture.h"

#ifdef MC_NOTIFICATION_DEVELOPER_TOOLS
#include "Source/notifications/Developer/KVPushMocker.h"
#include "Source/shell/KVAppDelegate.h"
#endif

namespace notifications_test {
namespace {

class DeprecationTest : public NotificationsFixture {
 protected:
  void TearDown() override {
    UIDeviceRedemption::setSystemVersionProvider(nullptr);
    NotificationsFixture::TearDown();
  }
  bool alertShowing() {
    auto alert = ui::Interaction::visibleAlert();
    return alert && alert->title() == MTDeprecationNotification::mt_title();
  }
  void dismissAlert() {
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(PushManager::localized("general_general_ok")));
    settle(1);
  }
};

TEST_F(DeprecationTest, OnAnOldSystemTheWarningShowsOnceAndAgainFromTheSeventhCalendarDay) {
  loggedInWithDashboard(Idiom::Phone);
  UIDeviceRedemption::setSystemVersionProvider([] { return std::string("7.1"); });
  auto& loop = foundation::RunLoop::main();
  // The hours of the days after today, by the calendar: a day of a clock change has 23 or 25 hours.
  const auto calendar = foundation::Calendar::current();
  const auto tomorrow = calendar.startOfDay(calendar.addingDays(1, foundation::Date::now()));
  const auto at = [&](int day, int hour) {
    const auto c = calendar.components(calendar.addingDays(day, tomorrow));
    const auto date = calendar.date({.year = c.year, .month = c.month, .day = c.day, .hour = hour});
    EXPECT_TRUE(date);
    return date.value_or(tomorrow).timeIntervalSinceReferenceDate();
  };
  // Start on a day's last hour (tomorrow's: today's may be past), so that the seventh calendar day
  // comes before 7 × 24 hours.
  loop.advance(at(0, 23) - loop.now());

  MTDeprecationNotification::showDeprecationNotification();
  settle(1);
  ASSERT_TRUE(alertShowing());
  dismissAlert();
  render("deprecation-dismissed");
  for (int day = 1; day <= 6; ++day) {
    loop.advance(at(day, 23) - loop.now());
    MTDeprecationNotification::showDeprecationNotification();
    settle(0);
    EXPECT_FALSE(alertShowing()) << "day " << day;
  }
  // Six days and a few hours later, but on the seventh calendar day.
  loop.advance(at(7, 1) - loop.now());
  MTDeprecationNotification::showDeprecationNotification();
  settle(1);
  EXPECT_TRUE(alertShowing());
  dismissAlert();
}

TEST_F(DeprecationTest, OnASystemOf8OrLaterNothingIsShownOrStored) {
  loggedInWithDashboard(Idiom::Phone);
  for (const char* version : {"8.0", "12.4", "99.0"}) {
    UIDeviceRedemption::setSystemVersionProvider([version] { return std::string(version); });
    MTDeprecationNotification::showDeprecationNotification();
    settle(1);
    EXPECT_FALSE(alertShowing()) << version;
  }
  EXPECT_FALSE(foundation::UserDefaults::standard().object(MTDeprecationNotification::kLastShownKey));
  EXPECT_TRUE(MTDeprecationNotification::oneWeekAgoFromNow(std::nullopt));
}

TEST_F(DeprecationTest, ThePushMockerFeedsANewPaymentPushEveryThreeSecondsInDeveloperBuildsOnly) {
#ifndef MC_NOTIFICATION_DEVELOPER_TOOLS
  GTEST_SKIP() << "the push mocker is built into debug and automation builds only";
#else
  loggedInWithDashboard(Idiom::Phone);
  auto delegate = std::make_shared<KVAppDelegate>();
  ui::Application::shared().setDelegate(delegate);
  // The delegate's channel manager without a launch: made directly.
  NotivoManagerProtocol::setFactory([] { return std::make_shared<NotivoManager>(); });
  delegate->didFinishLaunchingWithOptions({});
  // The launch made a new store and tracking: the login is restored again and tracking recorded.
  restoreLogin();
  Tracking::setSharedInstance(std::make_shared<Tracking>(std::make_shared<router_test::RecordingGAEvents>(calls_),
                                                         std::make_shared<RecordingPushEvents>(calls_)));
  calls_->clear();
  KVPushMocker mocker;
  mocker.startMocking();
  settle(KVPushMocker::kInterval);
  settle(KVPushMocker::kInterval);
  EXPECT_EQ(callsStartingWith("SX:pushShown:payment_push").size(), 2u) << "each fake push is newer";
  EXPECT_EQ(KVPushMocker::fakePayload()["g"]["channels"]["PAYMENT"].is_number_integer(), true);
  NotivoManagerProtocol::setFactory(nullptr);
  ui::Application::shared().setDelegate(nullptr);
#endif
}

}  // namespace
}  // namespace notifications_test
