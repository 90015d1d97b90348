#include "Source/notifications/BookingPushManager.h"

#include <gtest/gtest.h>

#include "Source/backend/model/KVBooking.h"
#include "Source/notifications/NotivoManager.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/shell/module/KVViewController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/Source/notifications/NotificationsFixture.h"

namespace notifications_test {
namespace {

class BookingPushManagerTest : public NotificationsFixture {
 protected:
  // Makes a booking the merchant has not seen yet. The default of 30 hours puts it in the future;
  // a negative hoursAhead puts it in the past, so -2 gives a date 7200 seconds ago.
  std::shared_ptr<KVBooking> booking(const std::string& status, std::optional<std::int64_t> partySize, bool tentative,
                                     double hoursAhead = 30) {
    auto entity = KVBooking::createEntity();
    // The counter goes up before use, so a test's bookings are b-1, b-2 and so on, and no two
    // share an identifier.
    entity->setIdentifier("b-" + std::to_string(++made_));
    entity->setStatus(status);
    entity->setMerchantSeenValue(false);
    entity->setIsTentativeValue(tentative);
    entity->setPartySize(partySize);
    entity->setEarliestDate(foundation::Date::now().addingTimeInterval(hoursAhead * 3600));
    return entity;
  }
  // Builds the expected text from the localized pattern. The arguments fill it in the order given,
  // so swapping day and time gives another text.
  static std::string text(const std::string& key, std::initializer_list<KVFormatArgument> args = {}) {
    return KVFormat::format(PushManager::localized(key), args);
  }
  std::string merchantUuid() { return sandbox().data().merchantWithId("10001")->value("uuid", ""); }
  std::string bookingsPath() { return "v2/merchants/" + merchantUuid() + "/booking/reservation_requests"; }
  // The number is the push's time on the BOOKING channel. A later push has to carry a higher one
  // to count as new.
  static foundation::Json bookingPush(double time) { return {{"g", {{"channels", {{"BOOKING", time}}}}}}; }

  int made_ = 0;
};

TEST_F(BookingPushManagerTest, TheMessageAndEventFollowTheBookingsCase) {
  restoreLogin();
  // The same 30 hours as the default of booking(), so that day and time here match those in the
  // messages. Change the two together.
  const auto date = foundation::Date::now().addingTimeInterval(30 * 3600);
  const std::string day = NSDateAddon::localeShortDateString(date);
  const std::string time = NSDateAddon::localeTimeString(date);
  // A case without a message expects nothing to show, a count of 0 and no event.
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<KVBooking>> bookings;
    std::optional<std::string> message;
    std::size_t count;
    std::vector<std::string> events;
  };
  // Two pending bookings give the counting text whatever their details. A single one is worded by
  // its status, then by whether it is tentative, which drops the date, and by party size: 4 takes
  // the group text, while 1 or no size takes the plain one. Answered and past bookings are not
  // counted.
  const std::vector<Case> cases = {
      {"two pending", {booking("requested", 1, false), booking("requested", 2, false)},
       text("bookings_message_message_pendings", {"2"}), 2, {"GA:PUSH/BOOKING/MULTIPLE"}},
      {"fixed time, new, party of 4", {booking("requested", 4, false)},
       text("bookings_message_msg_new_with_date_for_group", {"4", day, time}), 1, {"GA:PUSH/BOOKING/NEW_G3"}},
      {"fixed time, new, party of 1", {booking("requested", 1, false)},
       text("bookings_message_msg_new_with_date", {day, time}), 1, {"GA:PUSH/BOOKING/NEW_G3"}},
      {"fixed time, new, no party size", {booking("requested", std::nullopt, false)},
       text("bookings_message_msg_new_with_date", {day, time}), 1, {"GA:PUSH/BOOKING/NEW_G3"}},
      {"fixed time, rescheduled, party of 2", {booking("reschedule", 2, false)},
       text("bookings_message_msg_rescheduled_with_date_for_group", {"2", day, time}), 1,
       {"GA:PUSH/BOOKING/RESCHEDULED_G3"}},
      {"tentative, rescheduled", {booking("reschedule", 3, true)}, text("bookings_message_msg_rescheduled"), 1,
       {"GA:PUSH/BOOKING/RESCHEDULED_ARSE"}},
      {"tentative, new", {booking("requested", 3, true)}, text("bookings_message_msg_new"), 1,
       {"GA:PUSH/BOOKING/NEW_ARSE"}},
      {"withdrawn and tentative: withdrawn wins, time before day", {booking("user_declined", 2, true)},
       text("bookings_message_msg_cancelled_with_date", {time, day}), 1, {"GA:PUSH/BOOKING/CANCELLED"}},
      {"answered already", {booking("confirmed", 2, false), booking("MERCHANT_DECLINED", 2, false)}, std::nullopt, 0, {}},
      {"in the past", {booking("requested", 2, false, -2)}, std::nullopt, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // outcomeForBookings records the event itself, so without this the events of earlier cases
    // would add up and the exact comparison below would fail.
    calls_->clear();
    const auto outcome = BookingPushManager::outcomeForBookings(c.bookings);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.count, c.count);
    EXPECT_EQ(callsStartingWith("GA:"), c.events);
  }
}

TEST_F(BookingPushManagerTest, InTheForegroundOnTheTabletTheBannerShowsTheGenericTextAndThePendingCountIsStored) {
  loggedInWithDashboard(Idiom::Pad);
  int floatingButtonTold = 0;
  // Counts the posts that tell the floating button its options changed. One push is expected to
  // cause exactly one.
  auto observer = foundation::NotificationCenter::defaultCenter().addObserver(
      BookingPushManager::kFloatingButtonOptionsDidChangeNotification,
      [&](const foundation::Notification&) { ++floatingButtonTold; });
  calls_->clear();
  NotivoManager notivo;
  // The application state decides the way out: Active leads to a banner inside the app, Background
  // to a local notification.
  notivo.didReceiveRemoteNotification(bookingPush(100), ui::ApplicationState::Active, [](int) {});
  ASSERT_TRUE(waitFor([&] { return !banners().empty(); }));
  // The banner keeps to the generic title even with several requests pending; the counting text
  // goes to the local notification.
  EXPECT_EQ(banners()[0]->title(), PushManager::localized("bookings_message_title_new"));
  EXPECT_EQ(banners()[0]->imageName(), "ic_booking");
  // The demo merchant's requests waiting for an answer (new, tentative, rescheduled, withdrawn).
  EXPECT_EQ(KVBasicStore::numberForKey(kPendingBookingsCount), 7);
  EXPECT_EQ(floatingButtonTold, 1);
  // With 7 requests pending the case is the one for several, so a single MULTIPLE event stands for
  // them all.
  EXPECT_EQ(callsStartingWith("GA:PUSH/BOOKING"), std::vector<std::string>{"GA:PUSH/BOOKING/MULTIPLE"});
  EXPECT_EQ(callsStartingWith("SX:pushShown:"), std::vector<std::string>{"SX:pushShown:booking_push"});
  EXPECT_EQ(center().vibrationCount(), 1);
  // Lets the slide-in finish, so the picture has the banner in its final place.
  settle(InAppNotification::kSlideDuration);
  render("banner-pad-booking");

  // A tap opens the booking screen through the router.
  settle(InAppNotification::kAutohideDelay);
  calls_->clear();
  // A new manager takes the tap, not the one that showed the banner, so opening the screen must
  // not depend on anything kept from the push.
  ASSERT_TRUE(std::make_shared<BookingPushManager>()->handleNotificationTap("BOOKING"));
  settle();
  EXPECT_EQ(nameOf(router_->activeModalViewController()), "MTBookingViewController");
  EXPECT_EQ(callsStartingWith("SX:pushOpened:"), std::vector<std::string>{"SX:pushOpened:booking_push"});
  // Tapped again while it is open: refreshed (when its pending page shows), not opened again.
  ASSERT_TRUE(std::make_shared<BookingPushManager>()->handleNotificationTap("BOOKING"));
  settle();
  EXPECT_EQ(nameOf(router_->activeModalViewController()), "MTBookingViewController");
  foundation::NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(BookingPushManagerTest, InTheBackgroundTheLocalNotificationCarriesTheMessageAndThePhoneStoresNoCount) {
  loggedInWithDashboard(Idiom::Phone);
  NotivoManager notivo;
  notivo.didReceiveRemoteNotification(bookingPush(100), ui::ApplicationState::Background, [](int) {});
  ASSERT_TRUE(waitFor([&] { return !center().presented().empty(); }));
  const auto& shown = center().presented()[0];
  // The 7 pending requests choose the counting text, with 7 as its argument.
  EXPECT_EQ(shown.alertBody, text("bookings_message_message_pendings", {"7"}));
  // The channel name travels with the notification. It is the same string that
  // handleNotificationTap takes.
  EXPECT_EQ(shown.userInfo, (foundation::Json{{"channel", "BOOKING"}}));
  EXPECT_TRUE(banners().empty());
  EXPECT_FALSE(KVBasicStore::numberForKey(kPendingBookingsCount));
  EXPECT_TRUE(callsStartingWith("SX:pushShown:").empty()) << "this path records no push shown";
}

TEST_F(BookingPushManagerTest, AFailedFetchShowsNothingAndStoresZeroOnTheTablet) {
  loggedInWithDashboard(Idiom::Pad);
  // Starts from 4, so the 0 awaited below can only have been written after the failed fetch and
  // was not there from the start.
  KVBasicStore::setNilNumber(4, kPendingBookingsCount);
  sandbox().script("GET", bookingsPath(), sandbox::Fault::withStatus(500));
  NotivoManager notivo;
  notivo.didReceiveRemoteNotification(bookingPush(100), ui::ApplicationState::Active, [](int) {});
  // The stored 0 is also the sign that the failure has been handled. Checked any earlier, the
  // missing banner and vibration would prove nothing.
  ASSERT_TRUE(waitFor([&] { return KVBasicStore::numberForKey(kPendingBookingsCount) == 0; }));
  EXPECT_TRUE(banners().empty());
  EXPECT_TRUE(center().presented().empty());
  EXPECT_EQ(center().vibrationCount(), 0);
}

// Two booking requests a second apart, the second while the first one's banner is up: both are
// seen, one banner after the other, each for its whole 3 s. Both idioms.
TEST_F(BookingPushManagerTest, TwoBookingRequestsASecondApartShowTwoBannersInTurn) {
  for (Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Phone ? "phone" : "tablet");
    loggedInWithDashboard(idiom);
    calls_->clear();
    NotivoManager notivo;
    // Each push newer than the ones the channel handled before.
    const double sent = idiom == Idiom::Phone ? 100 : 200;
    notivo.didReceiveRemoteNotification(bookingPush(sent), ui::ApplicationState::Active, [](int) {});
    ASSERT_TRUE(waitFor([&] { return !banners().empty(); })) << "the first request's banner";
    // Kept to recognise this very view later, when the banners on screen are followed.
    const auto first = banners().front();
    settle(1);
    notivo.didReceiveRemoteNotification(bookingPush(sent + 1), ui::ApplicationState::Active, [](int) {});
    // Waits for the second push to be recorded as shown, so its banner is already asked for when
    // the sampling starts.
    ASSERT_TRUE(waitFor([&] { return callsStartingWith("SX:pushShown:").size() == 2; }))
        << "the second request's answer";
    // Which banner view is on screen, and for how long, step by step.
    std::vector<std::pair<std::shared_ptr<NotificationView>, double>> seen;
    // 200 steps of 0.05 s watch for 10 s, enough for the rest of the first banner and the whole of
    // the second.
    for (int step = 0; step < 200; ++step) {
      settle(0.05);
      const auto onScreen = banners();
      ASSERT_LE(onScreen.size(), 1u) << "one at a time";
      if (onScreen.empty()) continue;
      // A new entry starts whenever another view is on screen. Comparing views tells two banners
      // with the same title apart, and a banner that came back would add a third entry and fail
      // the size check.
      if (seen.empty() || seen.back().first != onScreen.front()) seen.push_back({onScreen.front(), 0});
      seen.back().second += 0.05;
    }
    ASSERT_EQ(seen.size(), 2u) << "the second request is seen too";
    EXPECT_EQ(seen[0].first, first);
    EXPECT_EQ(seen[1].first->title(), PushManager::localized("bookings_message_title_new"));
    // Only the second banner is timed, as the first had been up for a second or more before the
    // sampling. The tolerance of 0.11 allows one 0.05 s step at either end.
    EXPECT_NEAR(seen[1].second, InAppNotification::kAutohideDelay + InAppNotification::kSlideDuration, 0.11)
        << "for its whole 3 s";
    EXPECT_EQ(callsStartingWith("GA:PUSH/BOOKING").size(), 2u);
  }
}

}  // namespace
}  // namespace notifications_test

namespace notifications_test {
namespace {

// The phone's bookings screens as the bookings storyboard makes them: a container on its inbox
// or its calendar page.
class InboxStandIn : public KVViewController {
 public:
  InboxStandIn(std::string name, router_test::Calls calls) : name_(std::move(name)), calls_(std::move(calls)) {}
  // One class plays both pages; the name passed in decides which of them it is taken for.
  std::string className() const override { return name_; }
  void becomeActiveUpdate() override { calls_->push_back("becomeActiveUpdate:" + name_); }

 private:
  std::string name_;
  router_test::Calls calls_;
};

// Takes the container's place under its class name and implements the protocol through which the
// page to start on is chosen.
class ContainerStandIn : public KVViewController, public MTBookingContainerProtocol {
 public:
  explicit ContainerStandIn(router_test::Calls calls) : calls_(std::move(calls)) {}
  std::string className() const override { return "KVBookingContainerViewController"; }
  // Index 0 gives the inbox, any other the calendar. Earlier children stay, so after 0 and then 1
  // both pages have been added, the calendar last.
  void setDefaultViewController(int index) override {
    calls_->push_back("defaultPage:" + std::to_string(index));
    addChildViewController(std::make_shared<InboxStandIn>(
        index == 0 ? "KVBookingInboxViewController" : "KVBookingCalendarViewController", calls_));
  }

 private:
  router_test::Calls calls_;
};

class PhoneBookingTapTest : public NotificationsFixture {};

TEST_F(PhoneBookingTapTest, ATapOpensThePendingInboxAndATapWhileItShowsRefreshesIt) {
  auto calls = calls_;
  ui::Storyboard::registerScene(
      BookingPushManager::kBookingsStoryboard, "container", [calls] { return std::make_shared<ContainerStandIn>(calls); },
      true);
  loggedInWithDashboard(Idiom::Phone);
  calls_->clear();
  auto manager = std::make_shared<BookingPushManager>();
  ASSERT_TRUE(manager->handleNotificationTap("BOOKING"));
  settle();
  auto top = router_->activeModalViewController();
  ASSERT_EQ(nameOf(top), "KVBookingContainerViewController");
  EXPECT_TRUE(top->navigationController());
  EXPECT_TRUE(top->navigationItem()->leftBarButtonItem()) << "the close button";
  // Opening from a tap asks for page 0, the inbox, and asks once.
  EXPECT_EQ(callsStartingWith("defaultPage:"), std::vector<std::string>{"defaultPage:0"});

  ASSERT_TRUE(manager->handleNotificationTap("BOOKING"));
  settle();
  // The list has not been cleared since before the first tap, so a count of 1 means that opening
  // refreshed nothing and the second tap refreshed the inbox once.
  EXPECT_EQ(count("becomeActiveUpdate:KVBookingInboxViewController"), 1u);
  EXPECT_EQ(nameOf(router_->activeModalViewController()), "KVBookingContainerViewController");
  EXPECT_EQ(callsStartingWith("SX:pushOpened:").size(), 2u);

  // On its calendar page: nothing refreshed, yet the tap counts.
  std::static_pointer_cast<ContainerStandIn>(top)->setDefaultViewController(1);
  calls_->clear();
  // The tap is recorded before the call returns, so no settle is needed to find it.
  ASSERT_TRUE(manager->handleNotificationTap("BOOKING"));
  EXPECT_TRUE(callsStartingWith("becomeActiveUpdate:").empty());
  EXPECT_EQ(callsStartingWith("SX:pushOpened:").size(), 1u);
  // The close button takes the bookings away.
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(top->navigationItem()->leftBarButtonItem()));
  settle();
  EXPECT_NE(nameOf(router_->activeModalViewController()), "KVBookingContainerViewController");
}

}  // namespace
}  // namespace notifications_test
