// Notices belong to the business they came for, and banners of every kind take one line in the
// order they came. Pushes go through the channel manager to the real managers against the
// sandbox, on the manual clock, on both idioms.
#include <gtest/gtest.h>

#include <algorithm>

#include "Source/account/MTAccountModules.h"
#include "Source/backend/model/KVUser.h"
#include "Source/notifications/BookingPushManager.h"
#include "Source/notifications/KVPushRegistrationManager.h"
#include "Source/notifications/NotivoManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/uikit/Alert.h"
#include "platform/net/DataTask.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "tests/Source/notifications/NotificationsFixture.h"

namespace notifications_test {
namespace {

class NoticesOfABusinessTest : public NotificationsFixture {
 protected:
  // A push of one channel, newer than the ones before.
  // A push the back end sends now.
  void push(NotivoManager& notivo, const std::string& channel) {
    pushTime_ = std::max(pushTime_ + 1e-3, backEndNow());
    notivo.didReceiveRemoteNotification({{"g", {{"channels", {{channel, pushTime_}}}}}}, ui::ApplicationState::Active,
                                        [](int) {});
  }
  // A booking push, its pending requests answered and its banner asked for.
  void bookingPushShown(NotivoManager& notivo) {
    const int before = center().vibrationCount();
    push(notivo, NotivoManager::bookingChannel());
    ASSERT_TRUE(waitFor([&] { return center().vibrationCount() == before + 1; }));
  }
  std::string bookingsPath(const std::string& merchantId) {
    return "v2/merchants/" + sandbox().data().merchantWithId(merchantId)->value("uuid", "") +
           "/booking/reservation_requests";
  }
  // The business the merchant chose from their list in place of the one before: the setup puts it
  // in the session at once, and announces the change once its features have been read.
  void chooseBusiness(const std::string& merchantId) {
    const auto data = sandbox().data().merchantWithId(merchantId).value_or(foundation::Json::object());
    auto merchant = KVMerchant::fetchWithIdentifier(merchantId);
    if (!merchant) {
      merchant = KVMerchant::createEntity();
      merchant->setIdentifier(merchantId);
      merchant->setUuid(data.value("uuid", ""));
      merchant->setName(data.value("name", ""));
      merchant->setAccessLevelValue(1);
      merchant->setBookingsEnabledValue(true);
      merchant->setDashboardInfo(KVDashboardInfo::createEntity());
    }
    KVConfigurationManager::sharedMananger().configuration()->appUser()->setMerchantLogin(merchant);
  }

  double pushTime_ = 0;
};

// Booking, booking, payment: the payment comes while the second booking's banner waits behind the
// first. They are seen in that order, each for its whole time, one at a time.
TEST_F(NoticesOfABusinessTest, BannersOfTwoKindsAreSeenInTheOrderTheyCame) {
  for (Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Phone ? "phone" : "tablet");
    loggedInWithDashboard(idiom);
    NotivoManager notivo;
    bookingPushShown(notivo);
    ASSERT_EQ(banners().size(), 1u);
    bookingPushShown(notivo);
    push(notivo, NotivoManager::paymentChannel());
    const auto seen = watchBanners(16);
    const std::string booking = PushManager::localized("bookings_message_title_new");
    const std::string payment = PushManager::localized("payments_summary_generic_push");
    // Two of a kind one after the other read as one stretch of the same text.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, booking);
    EXPECT_NEAR(seen[0].second, 2 * (InAppNotification::kAutohideDelay + InAppNotification::kSlideDuration), 0.11)
        << "both booking banners, each for its whole time";
    EXPECT_EQ(seen[1].first, payment);
    EXPECT_NEAR(seen[1].second, InAppNotification::kAutohideDelay + InAppNotification::kSlideDuration, 0.11);
  }
}

// Notices of a business wait (one on screen, the others behind an alert or in line); then the
// merchant signs out, or chooses another of their businesses. Every notice of the one before goes
// at once, on screen or waiting, and none comes later: not on the login screen, not to the other
// business; its booking push answered after the change tells and counts nothing.
// Each on both idioms, from a fresh start.
struct BusinessEnd {
  Idiom idiom;
  bool signOut;
};

class NoticesAtABusinessEndTest : public NoticesOfABusinessTest, public testing::WithParamInterface<BusinessEnd> {};

TEST_P(NoticesAtABusinessEndTest, EveryNoticeOfTheBusinessBeforeGoes) {
  const BusinessEnd c = GetParam();
  StoredLogin harbour;
  harbour.username = "manager@harbour.example";
  harbour.merchantId = "10004";
  loggedInWithDashboard(c.idiom, harbour);
  KVBasicStore::setNilNumber(0, kPendingBookingsCount);
  NotivoManager notivo;
  // One on screen, two in line behind it, and two more behind an alert that came meanwhile.
  push(notivo, NotivoManager::paymentChannel());
  bookingPushShown(notivo);
  push(notivo, NotivoManager::paymentChannel());
  Alert::showAlertWithTitle(std::string("Update"), std::string("A new version"), std::string("Dismiss"));
  settle(0.5);
  bookingPushShown(notivo);
  push(notivo, NotivoManager::paymentChannel());
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
  settle(0.5);
  ASSERT_EQ(banners().size(), 1u);
  const int vibrations = center().vibrationCount();
  // A booking push whose requests are still being read when the business goes.
  const std::size_t asked = sandbox().requests("GET", bookingsPath("10004")).size();
  push(notivo, NotivoManager::bookingChannel());
  if (c.signOut) {
    MTNotificationManager::postUserDidSignOutNotification();
  } else {
    chooseBusiness("10003");
    MTNotificationManager::postMerchantDidChangeNotification();
  }
  const auto pendingBefore = KVBasicStore::numberForKey(kPendingBookingsCount);
  EXPECT_TRUE(banners().empty()) << "off the screen at once";
  ASSERT_TRUE(waitFor([&] {
    return sandbox().requests("GET", bookingsPath("10004")).size() > asked && net::DataTask::awaitedTaskCount() == 0;
  }));
  const auto seen = watchBanners(20);
  EXPECT_TRUE(seen.empty()) << seen.size() << " banners of the business before, the first: " << seen.front().first;
  EXPECT_EQ(center().vibrationCount(), vibrations) << "the late answer tells nothing";
  EXPECT_EQ(KVBasicStore::numberForKey(kPendingBookingsCount), pendingBefore) << "nor counts";
}

INSTANTIATE_TEST_SUITE_P(BothIdioms, NoticesAtABusinessEndTest,
                         testing::Values(BusinessEnd{Idiom::Phone, true}, BusinessEnd{Idiom::Phone, false},
                                         BusinessEnd{Idiom::Pad, true}, BusinessEnd{Idiom::Pad, false}),
                         [](const testing::TestParamInfo<BusinessEnd>& info) {
                           return std::string(info.param.idiom == Idiom::Phone ? "Phone" : "Tablet") +
                                  (info.param.signOut ? "SignOut" : "ChangeOfBusiness");
                         });

// The merchant confirms leaving Harbour Day Spa while its notices wait: one on screen, the others in
// line behind it, held while the confirmation's alert is up. From the click that confirms, none of
// them comes again (none slides in while the screens leave, none after), and a booking push that
// comes meanwhile asks for nothing. A log-out confirmed in the phone's settings or the tablet's
// account menu; another business chosen from the list, whose features are still being read when
// the list is left. Each on both idioms.
struct Leaving {
  Idiom idiom;
  bool signOut;
};

class NoticesWhenLeavingTest : public NoticesOfABusinessTest, public testing::WithParamInterface<Leaving> {
 protected:
  std::size_t bookingReads() {
    return sandbox().requests("GET", bookingsPath("10004")).size() + sandbox().requests("GET", bookingsPath("10002")).size();
  }
};

TEST_P(NoticesWhenLeavingTest, NoNoticeOfTheBusinessShowsOnceTheMerchantConfirmsLeavingIt) {
  const Leaving c = GetParam();
  const std::string idiomName = c.idiom == Idiom::Phone ? "phone" : "tablet";
  StoredLogin spa;
  spa.username = "manager@harbour.example";
  spa.merchantId = "10004";
  loggedInWithDashboard(c.idiom, spa);
  MTAccountModules::registerModules();
  // The application's own push registration, which tells whose business a push is for.
  auto registration = std::make_shared<KVPushRegistrationManager>();
  KVPushRegistrationManagerProtocol::setShared(registration);
  registration->didRegisterForRemoteNotificationsWithDeviceToken({0x05, 0x06});
  ASSERT_TRUE(waitFor([&registration] {
    return net::DataTask::awaitedTaskCount() == 0 && registration->pushesAreForCurrentBusiness();
  })) << "this device never registered for the business";
  backEndMovesOn();
  KVBasicStore::setNilNumber(0, kPendingBookingsCount);
  NotivoManager notivo;
  bookingPushShown(notivo);
  bookingPushShown(notivo);
  push(notivo, NotivoManager::paymentChannel());
  openAccountScreen(c.idiom);
  if (c.signOut) {
    tapText("Log out");
    ASSERT_TRUE(waitFor([] {
      settle(0.05);
      return ui::Interaction::visibleAlert() != nullptr;
    }));
    settle(0.5);
    EXPECT_TRUE(banners().empty()) << "held behind the alert";
    const std::size_t reads = bookingReads();
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Log out"));
    EXPECT_TRUE(banners().empty()) << "off the screen at the confirmation";
    push(notivo, NotivoManager::bookingChannel());
    const auto seen = watchBanners(2, [&](double at) {
      if (std::abs(at - 0.15) < 1e-6) render(idiomName + "-log-out-confirmed");
    });
    EXPECT_TRUE(seen.empty()) << seen.size() << " banners while the screens left, the first: " << seen.front().first;
    EXPECT_TRUE(ui::Interaction::find("login_email")) << "signed out";
    EXPECT_EQ(bookingReads(), reads) << "a push of the business left asks for nothing";
  } else {
    const std::string features = "v2/merchants/" + sandbox().data().merchantWithId("10002")->value("uuid", "") + "/features";
    sandbox().script("GET", features, sandbox::Fault::held());
    tapText("Change merchant");
    // The list, with a banner of the business on screen over it.
    ASSERT_TRUE(waitFor([&] {
      settle(0.05);
      ui::Interaction::layout();
      return shownWithText(window_, "Harbour Grill") && banners().size() == 1;
    }));
    const std::size_t reads = bookingReads();
    tapText("Harbour Grill");
    EXPECT_TRUE(banners().empty()) << "off the screen at the choice";
    ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("features") == 1; }));
    push(notivo, NotivoManager::bookingChannel());
    // The new business's features are being read: the change is told once they are in.
    const auto seen = watchBanners(2, [&](double at) {
      if (std::abs(at - 1) < 1e-6) render(idiomName + "-other-business-chosen");
    });
    EXPECT_TRUE(seen.empty()) << seen.size() << " banners while the change was under way, the first: " << seen.front().first;
    EXPECT_EQ(bookingReads(), reads) << "a push of the business left asks for nothing";
    sandbox().releaseHeld();
    ASSERT_TRUE(waitFor([&] {
      settle(0.05);
      return currentMerchant()->identifier() == "10002" && net::DataTask::awaitedTaskCount() == 0;
    }));
  }
  const auto later = watchBanners(12);
  EXPECT_TRUE(later.empty()) << later.size() << " banners later, the first: " << later.front().first;
}

INSTANTIATE_TEST_SUITE_P(BothIdioms, NoticesWhenLeavingTest,
                         testing::Values(Leaving{Idiom::Phone, true}, Leaving{Idiom::Phone, false},
                                         Leaving{Idiom::Pad, true}, Leaving{Idiom::Pad, false}),
                         [](const testing::TestParamInfo<Leaving>& info) {
                           return std::string(info.param.idiom == Idiom::Phone ? "Phone" : "Tablet") +
                                  (info.param.signOut ? "LogOut" : "ChangeOfBusiness");
                         });

// The merchant chose another business; the one before's banner is still on screen while the
// setup reads the new one's features. A tap on it opens nothing of the business now current.
TEST_F(NoticesOfABusinessTest, ATapOnANoticeOfTheBusinessBeforeOpensNothing) {
  for (Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Phone ? "phone" : "tablet");
    StoredLogin harbour;
    harbour.username = "manager@harbour.example";
    harbour.merchantId = "10004";
    loggedInWithDashboard(idiom, harbour);
    chooseBusiness(harbour.merchantId);
    NotivoManager notivo;
    push(notivo, NotivoManager::paymentChannel());
    settle(InAppNotification::kSlideDuration);
    ASSERT_EQ(banners().size(), 1u);
    const auto top = router_->activeModalViewController();
    const std::size_t paymentReads = requestsTo("/payments").size();
    calls_->clear();
    chooseBusiness("10003");
    ASSERT_TRUE(ui::Interaction::tap(banners()[0]->actionButton()));
    settle(1);
    EXPECT_EQ(router_->activeModalViewController(), top) << nameOf(router_->activeModalViewController());
    EXPECT_TRUE(callsStartingWith("SX:pushOpened:").empty());
    EXPECT_EQ(requestsTo("/payments").size(), paymentReads) << "no business's payments asked for";
    MTNotificationManager::postMerchantDidChangeNotification();
    settle(5);
  }
}

}  // namespace
}  // namespace notifications_test
