/*
 * Exercises the Spoorix tracking service against the real metrics library and checks the JSON
 * records that the library writes to disk. Some tests call the service directly, others go through
 * the Tracking hub, which applies the page map before it passes a page on. Set-up has to come
 * before any tracked event, because it starts the library that writes the records. The library,
 * the hub and the main run loop are shared by the whole process, so the fixture resets them around
 * each test.
 */
#include <gtest/gtest.h>

#include "Source/shell/NSBundleRedemption.h"
#include "Source/shell/UIDeviceRedemption.h"
#include "Source/tracking/SXTrackingService.h"
#include "Source/tracking/Tracking.h"
#include "metrics/KXSpoorix.h"
#include "platform/foundation/RunLoop.h"
#include "tests/Source/tracking/TrackingTestSupport.h"

using foundation::Json;

namespace {

class SXTrackingServiceTest : public ::testing::Test {
 protected:
  // The run loop is emptied and put on a manual clock first, so no real time passes during a test.
  // Leftover record files go as well, otherwise the record counts and last() would pick up an
  // earlier run.
  void SetUp() override {
    foundation::RunLoop::main().reset();
    foundation::RunLoop::main().useManualClock();
    tracking_test::forgetRecordFiles();
  }
  void TearDown() override {
    // The hub is static and would keep its service alive into the next test, so it is released
    // before the library beneath it is reset.
    Tracking::setSharedInstance(nullptr);
    tracking_test::forgetRecordFiles();
    foundation::RunLoop::main().reset();
  }
  // Gives the newest record, or a null Json when nothing was written, because back() on an empty
  // vector is undefined. Each call reads the file again and returns a copy, so a test can change
  // the result freely.
  Json last() {
    const auto records = tracking_test::writtenRecords();
    return records.empty() ? Json() : records.back();
  }
  // GoogleTest builds a new fixture object for each test, so this service starts fresh, while the
  // library state behind it does not.
  SXTrackingService service_;
};

// A screen name has three possible outcomes: a listed one gives its page name, an unlisted one
// comes back unchanged, and a skipped one gives no page at all. The keys are compared as whole
// strings, with the "redemption." prefix and the letter case counting.
TEST_F(SXTrackingServiceTest, PageMapAndSkipList) {
  const struct {
    const char* screen;
    std::optional<std::string> page;
  } cases[] = {
      {"MTLoginViewController", "login_screen"},
      {"KVLoginViewController", "login_screen"},
      {"KVDashboardViewController", "dashboard"},
      {"MTDashboardViewController", "dashboard"},
      {"MTOnboardingViewController", "onboarding"},
      {"MTPaymentHistoryViewController", "payment_history"},
      {"redemption.PaymentSummaryViewController", "payment_details"},
      {"redemption.ImpactReportViewController", "impact_report"},
      {"redemption.DealDetailViewController", "deal_details"},
      {"redemption.VoucherListViewController", "voucher_search"},
      {"redemption.UnpauseViewController", "unpause_modal"},
      {"redemption.UnpauseSuccessViewController", "unpause_confirmation"},
      {"MTBookingViewController", "MTBookingViewController"},
      {"DealDetailViewController", "DealDetailViewController"},  // exact text, no prefix match
      {"kvsupportformviewcontroller", "kvsupportformviewcontroller"},  // no case folding
      {"KVRedemptionsCardViewController", std::nullopt},
      {"KVPaymentsCardViewController", std::nullopt},
      {"KVReviewsCardViewController", std::nullopt},
      {"KVBookingsCardViewController", std::nullopt},
      {"KVReviewsCardHalfViewController", std::nullopt},
      {"KVImpactReportCardViewController", std::nullopt},
      {"KVSupportFormViewController", std::nullopt},
      {"redemption.FilterOptionsViewController", std::nullopt},
      {"redemption.VoucherDetailViewController", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(service_.SXPageNameForPageId(c.screen), c.page) << c.screen;
  // The table above holds 12 mapped and 9 skipped screens. Checking the sizes makes the test fail
  // when an entry is added to the service without a row here.
  EXPECT_EQ(service_.vcToScreenMap().size(), 12u);
  EXPECT_EQ(service_.vcBlackList().size(), 9u);
}

// Runs the path from the static hub calls to the written record, with no analytics service
// configured.
TEST_F(SXTrackingServiceTest, SetUpAndPageViewsThroughTheHub) {
  Tracking::configure(nullptr, std::make_shared<SXTrackingService>());
  Tracking::SXSetupDebugConfigurationEnabled(false, "client-1");
  Tracking::SXTrackKVViewControllerPage("KVSupportFormViewController");  // skipped
  Tracking::SXTrackKVViewControllerPage("MTBookingViewController");
  const auto records = tracking_test::writtenRecords();
  // Two pages are reported but one record is expected: the first screen is on the skip list, so
  // the hub gets no page name for it and sends nothing on.
  ASSERT_EQ(records.size(), 1u);
  const Json record = records[0];
  EXPECT_EQ(record["event_name"], "tracking-init");  // no prefix with debug off
  EXPECT_EQ(record["page"]["type"], "MTBookingViewController");
  // The page name fills both type and url. This screen is not in the map, so the name is the class
  // name itself.
  EXPECT_EQ(record["page"]["url"], "MTBookingViewController");
  EXPECT_EQ(record["page"]["channel"], "main");
  EXPECT_EQ(record["page"]["app"], "ios-mobile-merchant");
  EXPECT_EQ(record["user"]["platform"], "mobile-merchant");
  EXPECT_EQ(record["user"]["clientId"], "client-1");
  EXPECT_EQ(record["user"]["browserVersion"], NSBundleRedemption::trackingVersion());
  EXPECT_EQ(record["user"]["osVersion"], UIDeviceRedemption::systemVersion());
  EXPECT_EQ(KXSpoorix::sharedInstance()->sessionRenewalTimeOut(), 300.0);
}

TEST_F(SXTrackingServiceTest, DebugSetUpPrefixesEventNames) {
  service_.SXSetupDebugConfigurationEnabled(true, "client-1");
  // Called on the service directly, so it takes a page name rather than a screen class; the
  // mapping step belongs to the hub.
  service_.SXTrackKVViewControllerPage("dashboard");
  EXPECT_EQ(last()["event_name"], "DEBUG-tracking-init");
  // The prefix lives in static library state rather than in service_, so it is taken off here to
  // keep it out of later tests.
  KXMetrics::updatePrefix(std::nullopt);
}

// Each row pairs a call with the event it must produce. The widget list runs from the inside out:
// SXTrackClick("deeplink_switch_accounts", "cancel") puts "cancel" first and the surrounding
// widget second. Push and deeplink events have no content, so their first entry carries positions
// but no name.
TEST_F(SXTrackingServiceTest, ClicksPushAndDeeplinkEvents) {
  service_.SXSetupDebugConfigurationEnabled(false, "client-1");
  const struct {
    std::function<void()> report;
    Json event;
  } cases[] = {
      {[&] { service_.SXTrackPushShown("booking_push"); },
       Json::parse(R"({"type": "push_shown", "widgets": [{"position": 0, "typePosition": 0}, {"name": "booking_push"}]})")},
      {[&] { service_.SXTrackPushOpened("ugc_push"); },
       Json::parse(R"({"type": "push_opened", "widgets": [{"position": 0, "typePosition": 0}, {"name": "ugc_push"}]})")},
      {[&] { service_.SXTrackDeeplinkAlertShown("deeplink_no_merchant_access"); },
       Json::parse(R"({"type": "deeplink_alert_shown", "widgets": [{"position": 0, "typePosition": 0},
                      {"name": "deeplink_no_merchant_access"}]})")},
      {[&] { service_.SXTrackClick("deeplink_switch_accounts", "cancel"); },
       Json::parse(R"({"type": "click", "widgets": [{"name": "cancel", "position": 0, "typePosition": 0},
                      {"name": "deeplink_switch_accounts"}]})")},
      {[&] { service_.SXTrackClick("voucher_list", "code_searched", SXTrackingServiceProtocol::ClickData{{"n", "1"}}, 4,
                                   std::string("row")); },
       Json::parse(R"({"type": "click", "widgets": [{"name": "code_searched", "data": {"n": "1"}, "position": 4,
                      "type": "row", "typePosition": 0}, {"name": "voucher_list"}]})")},
  };
  // The calls run one at a time, and each is checked before the next, because last() sees just the
  // newest record.
  for (const auto& c : cases) {
    c.report();
    Json event = last()["event"];
    // The id is taken out before the comparison, since the expected events do not spell one out.
    event.erase("id");
    EXPECT_EQ(event, c.event);
  }
  service_.SXTrackExperiment("new_login", "new_login", "B", 2);
  // Experiments are written under an event name of their own, with the bucket at the top level of
  // the record and not inside an event object.
  EXPECT_EQ(last()["event_name"], "vellox-experiment");
  EXPECT_EQ(last()["bucket"], 2);
}

TEST_F(SXTrackingServiceTest, UserAndMerchantUpdates) {
  service_.SXSetupDebugConfigurationEnabled(false, "client-1");
  service_.SXUpdateUserId(std::string("u-1"));
  service_.SXUpdateMerchantId(std::string("m-1"));
  // The ids show up in the user block of records written after the update, so a page view is sent
  // to make them visible.
  service_.SXTrackKVViewControllerPage("dashboard");
  EXPECT_EQ(last()["user"]["permalink"], "m-1");
  EXPECT_EQ(last()["user"]["merchantId"], "m-1");
  // Clearing the merchant must remove both keys that carry it, not leave them empty, and must not
  // disturb the user id set earlier.
  service_.SXUpdateMerchantId(std::nullopt);
  service_.SXTrackKVViewControllerPage("dashboard");
  EXPECT_FALSE(last()["user"].contains("permalink"));
  EXPECT_FALSE(last()["user"].contains("merchantId"));
  EXPECT_EQ(last()["user"]["consumerId"], "u-1");
}

TEST_F(SXTrackingServiceTest, ReferralSessionsAndTheirCleanUp) {
  // No library yet: nothing happens.
  service_.SXCleanupSessionWithReferralSource("newsletter");
  // From here on there is a session to compare with; the ids read at each step show when a new one
  // has begun.
  service_.SXSetupDebugConfigurationEnabled(false, "client-1");
  const auto started = KXMetrics::currentSessionID();

  // A referral begins a new session instead of marking the running one, and the source and url are
  // stored on that session.
  service_.SXUpdateSessionWithReferralSource("newsletter", std::string("https://example.test/mail"));
  const auto referred = KXMetrics::currentSessionID();
  EXPECT_NE(referred, started);
  EXPECT_EQ((*KXMetrics::currentSessionObject())["referral"],
            Json::parse(R"({"source": "newsletter", "url": "https://example.test/mail"})"));

  service_.SXCleanupSessionWithReferralSource("other");  // another source: nothing changes
  EXPECT_EQ(KXMetrics::currentSessionID(), referred);

  // The source matches this time, so the session is replaced once more. The new one has the source
  // "direct" and no url, so nothing of the newsletter is carried over.
  service_.SXCleanupSessionWithReferralSource("newsletter");
  EXPECT_NE(KXMetrics::currentSessionID(), referred);
  EXPECT_EQ((*KXMetrics::currentSessionObject())["referral"], Json::parse(R"({"source": "direct"})"));
}

}  // namespace
