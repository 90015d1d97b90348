// Notices belong to the business they came for, and banners of every kind take one line in the
// order they came. Pushes go through the channel manager to the real managers against the
// sandbox, on the manual clock, on both idioms.
#include <gtest/gtest.h>

#include "Source/backend/model/KVUser.h"
#include "Source/notifications/BookingPushManager.h"
#include "Source/notifications/NotivoManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/uikit/Alert.h"
#include "platform/net/DataTask.h"
#include "tests/Source/notifications/NotificationsFixture.h"

namespace notifications_test {
namespace {

class NoticesOfABusinessTest : public NotificationsFixture {
 protected:
  // A push of one channel, newer than the ones before.
  void push(NotivoManager& notivo, const std::string& channel) {
    pushTime_ += 10;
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

  double pushTime_ = 1000;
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
