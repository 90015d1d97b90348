/*
 * Checks how the static Tracking hub passes calls on to an analytics service and a Spoorix
 * service. Both are replaced by fakes that append each call as a line of text to one shared log,
 * so comparing the log with an expected list checks the target, the arguments and the order
 * together. The hub keeps its services in a shared instance, which configure() replaces and the
 * fixture clears around each test. Page views take a further step, since the hub first asks the
 * Spoorix service for the page name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/tracking/GABaseTracker.h"
#include "Source/tracking/SXTrackingService.h"
#include "Source/tracking/Tracking.h"

namespace {

// Services that write down every call as one line.
struct CallLog {
  // One vector for both fakes, so the order of calls across the two services is kept.
  std::vector<std::string> calls;
};

// Present strings are put in quotes, so a value that reads none cannot be mistaken for a missing
// one, which is written as a bare none.
std::string text(const std::optional<std::string>& value) { return value ? "\"" + *value + "\"" : "none"; }
std::string text(std::optional<long long> value) { return value ? std::to_string(*value) : "none"; }

// The log is held by shared pointer, so it can still be read after the hub has dropped the fake.
class FakeGA : public GATrackingServiceProtocol {
 public:
  explicit FakeGA(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  void GASetupDebugConfigurationEnabled(bool debug) override { add("GASetup " + std::to_string(debug)); }
  void GAStartTrackerWithId(const std::string& id, double interval, bool dryRun, unsigned level) override {
    // std::to_string writes a double with six decimals and a bool as 0 or 1, so an interval of
    // 20.0 and a false dryRun appear as 20.000000 and 0 in the expected lines.
    add("GAStart " + id + " " + std::to_string(interval) + " " + std::to_string(dryRun) + " " + std::to_string(level));
  }
  void GASendAndSetScreenName(const std::string& name) override { add("GAScreen " + name); }
  void GASendEventWithCategory(const std::string& category, const std::string& action,
                               const std::optional<std::string>& label, std::optional<long long> value) override {
    add("GAEvent " + category + " " + action + " " + text(label) + " " + text(value));
  }
  std::string GAVersionInfo() override {
    // Asking for the version leaves a line in the log as well, so tests compare the log before
    // they ask.
    add("GAVersion");
    return "Fake 1.0";
  }

 private:
  void add(std::string call) { log_->calls.push_back("ga:" + std::move(call)); }
  std::shared_ptr<CallLog> log_;
};

// Takes a name for its log prefix, so two fakes writing to the same log can be told apart.
class FakeSX : public SXTrackingServiceProtocol {
 public:
  explicit FakeSX(std::shared_ptr<CallLog> log, std::string name = "sx") : log_(std::move(log)), name_(std::move(name)) {}
  void SXSetupDebugConfigurationEnabled(bool debug, const std::string& clientId) override {
    add("SXSetup " + std::to_string(debug) + " " + clientId);
  }
  void SXDebugLog(bool enabled) override { add("SXDebugLog " + std::to_string(enabled)); }
  void SXTrackKVViewControllerPage(const std::string& page) override { add("SXPage " + page); }
  // The short and the long overload write different numbers of fields, so the log shows which of
  // them the hub called.
  void SXTrackClick(const std::string& widget, const std::string& content) override {
    add("SXClick " + widget + " " + content);
  }
  void SXTrackClick(const std::string& widget, const std::string& content, const std::optional<ClickData>& data,
                    std::uint64_t position, const std::optional<std::string>& type) override {
    // Of the click data just the number of entries is logged: one pair gives 1, no data gives
    // none.
    add("SXClick " + widget + " " + content + " " + (data ? std::to_string(data->size()) : "none") + " " +
        std::to_string(position) + " " + text(type));
  }
  void SXTrackExperiment(const std::string& e, const std::string& l, const std::string& v, std::uint64_t b) override {
    add("SXExperiment " + e + " " + l + " " + v + " " + std::to_string(b));
  }
  void SXTrackPushShown(const std::string& widget) override { add("SXPushShown " + widget); }
  void SXTrackPushOpened(const std::string& widget) override { add("SXPushOpened " + widget); }
  void SXTrackDeeplinkAlertShown(const std::string& widget) override { add("SXDeeplinkAlert " + widget); }
  void SXUpdateUserId(const std::optional<std::string>& id) override { add("SXUser " + text(id)); }
  void SXUpdateMerchantId(const std::optional<std::string>& id) override { add("SXMerchant " + text(id)); }
  void SXUpdateSessionWithReferralSource(const std::string& source, const std::optional<std::string>& url) override {
    add("SXSession " + source + " " + text(url));
  }
  void SXCleanupSessionWithReferralSource(const std::string& source) override { add("SXCleanup " + source); }
  // Logs the question and then answers from the real service, so the hub meets true page names and
  // true skips while the question itself stays visible in the log.
  std::optional<std::string> SXPageNameForPageId(const std::string& pageId) override {
    add("SXPageName " + pageId);
    return mapping_.SXPageNameForPageId(pageId);
  }

 private:
  void add(std::string call) { log_->calls.push_back(name_ + ":" + std::move(call)); }
  std::shared_ptr<CallLog> log_;
  std::string name_;
  SXTrackingService mapping_;  // the real page map and skip list
};

// Every class operation of the hub once.
void callEverything() {
  // The analytics calls all come before the Spoorix ones, which lets the expected lists be joined
  // end to end. GAVersionInfo is not called here; the tests check its returned text separately.
  Tracking::GASetupDebugConfigurationEnabled(false);
  Tracking::GAStartTrackerWithId("UA-1", 20.0, false, 0);
  Tracking::GASendAndSetScreenName("KVDashboardViewController");
  // Label and value are left out here, and must arrive at the service as missing, logged as none
  // none.
  Tracking::GASendEventWithCategory("PUSH", "RECEIVED");
  Tracking::GASendEventWithCategory("DEALS", "OPEN", std::string("list"), 12);
  Tracking::SXSetupDebugConfigurationEnabled(false, "client-1");
  Tracking::SXDebugLog(true);
  // This one call gives two log lines: the question for the page name, then the page view with the
  // mapped name login_screen.
  Tracking::SXTrackKVViewControllerPage("MTLoginViewController");
  Tracking::SXTrackClick("deeplink_switch_accounts", "cancel");
  Tracking::SXTrackClick("voucher_list", "code_searched", SXTrackingServiceProtocol::ClickData{{"k", "v"}}, 2,
                         std::string("button"));
  Tracking::SXTrackExperiment("exp", "exp", "B", 3);
  Tracking::SXTrackPushShown("booking_push");
  Tracking::SXTrackPushOpened("booking_push");
  Tracking::SXTrackDeeplinkAlertShown("deeplink_unsupported_path");
  // A missing id is still forwarded, since that is how a service learns that the user is gone.
  Tracking::SXUpdateUserId(std::nullopt);
  Tracking::SXUpdateMerchantId(std::string("m-1"));
  Tracking::SXUpdateSessionWithReferralSource("newsletter", std::nullopt);
  Tracking::SXCleanupSessionWithReferralSource("newsletter");
}

// These lists follow the order of callEverything exactly; a call added or moved there needs the
// same change here.
const std::vector<std::string> kGACalls = {
    "ga:GASetup 0", "ga:GAStart UA-1 20.000000 0 0", "ga:GAScreen KVDashboardViewController",
    "ga:GAEvent PUSH RECEIVED none none", "ga:GAEvent DEALS OPEN \"list\" 12"};
// Fourteen lines for thirteen calls, because the page view accounts for two.
const std::vector<std::string> kSXCalls = {
    "sx:SXSetup 0 client-1",
    "sx:SXDebugLog 1",
    "sx:SXPageName MTLoginViewController",
    "sx:SXPage login_screen",
    "sx:SXClick deeplink_switch_accounts cancel",
    "sx:SXClick voucher_list code_searched 1 2 \"button\"",
    "sx:SXExperiment exp exp B 3",
    "sx:SXPushShown booking_push",
    "sx:SXPushOpened booking_push",
    "sx:SXDeeplinkAlert deeplink_unsupported_path",
    "sx:SXUser none",
    "sx:SXMerchant \"m-1\"",
    "sx:SXSession newsletter none",
    "sx:SXCleanup newsletter"};

class TrackingHubTest : public ::testing::Test {
 protected:
  // Clearing the hub beforehand gives each test an unconfigured start, whatever ran earlier in the
  // process.
  void SetUp() override { Tracking::setSharedInstance(nullptr); }
  void TearDown() override { Tracking::setSharedInstance(nullptr); }
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
};

TEST_F(TrackingHubTest, DoesNothingUntilConfigured) {
  callEverything();
  EXPECT_EQ(Tracking::sharedInstance(), nullptr);
  // Without a hub the version is an empty string, so callers need no check of their own.
  EXPECT_EQ(Tracking::GAVersionInfo(), "");
  // Events sent before are dropped, not queued.
  Tracking::configure(std::make_shared<FakeGA>(log_), std::make_shared<FakeSX>(log_));
  EXPECT_TRUE(log_->calls.empty());
}

TEST_F(TrackingHubTest, ForwardsToBothServices) {
  Tracking::configure(std::make_shared<FakeGA>(log_), std::make_shared<FakeSX>(log_));
  callEverything();
  // The expected log is the analytics list followed by the Spoorix list, matching the order of the
  // calls.
  std::vector<std::string> expected = kGACalls;
  expected.insert(expected.end(), kSXCalls.begin(), kSXCalls.end());
  EXPECT_EQ(log_->calls, expected);
  // Asked after the comparison, because the question would add a line to the log.
  EXPECT_EQ(Tracking::GAVersionInfo(), "Fake 1.0");
}

// Either service may be null. Its calls are then dropped, while the other service still gets its
// full list.
TEST_F(TrackingHubTest, AbsentServicesAreSkipped) {
  Tracking::configure(nullptr, std::make_shared<FakeSX>(log_));
  callEverything();
  EXPECT_EQ(log_->calls, kSXCalls);
  EXPECT_EQ(Tracking::GAVersionInfo(), "");

  // The same log serves both halves, so the lines of the first are removed before the second
  // configuration.
  log_->calls.clear();
  // The earlier Spoorix fake must be gone now; were it kept, its lines would appear among the
  // analytics ones.
  Tracking::configure(std::make_shared<FakeGA>(log_), nullptr);
  callEverything();
  EXPECT_EQ(log_->calls, kGACalls);
}

TEST_F(TrackingHubTest, PageViewsGoThroughThePageMap) {
  Tracking::configure(std::make_shared<FakeGA>(log_), std::make_shared<FakeSX>(log_));
  const struct {
    const char* screen;
    std::optional<std::string> page;
  } cases[] = {
      {"KVLoginViewController", "login_screen"},
      {"redemption.DealDetailViewController", "deal_details"},
      {"MTBookingViewController", "MTBookingViewController"},
      {"KVSupportFormViewController", std::nullopt},
      {"redemption.VoucherDetailViewController", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each row is compared with a full log, so the lines of the row before have to go.
    log_->calls.clear();
    // The screen base reports both; a skipped page still has its analytics screen view.
    Tracking::GASendAndSetScreenName(c.screen);
    Tracking::SXTrackKVViewControllerPage(c.screen);
    std::vector<std::string> expected = {std::string("ga:GAScreen ") + c.screen,
                                         std::string("sx:SXPageName ") + c.screen};
    // A skipped page ends after the question. KVLoginViewController gives three lines, the last
    // being sx:SXPage login_screen, while KVSupportFormViewController gives two.
    if (c.page) expected.push_back("sx:SXPage " + *c.page);
    EXPECT_EQ(log_->calls, expected) << c.screen;
  }
}

TEST_F(TrackingHubTest, ASecondConfigurationReplacesBothServices) {
  auto old = std::make_shared<CallLog>();
  Tracking::configure(std::make_shared<FakeGA>(old), std::make_shared<FakeSX>(old));
  // The weak pointer does not keep the first hub alive, so its expiry below shows that nothing
  // else still holds it after the replacement.
  std::weak_ptr<Tracking> first = Tracking::sharedInstance();
  Tracking::configure(std::make_shared<FakeGA>(log_), std::make_shared<FakeSX>(log_, "sx2"));
  EXPECT_TRUE(first.expired());
  Tracking::GASendEventWithCategory("A", "B");
  Tracking::SXTrackPushShown("w");
  // The old fakes have a log of their own, so a call that still reached them would show up here.
  EXPECT_TRUE(old->calls.empty());
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"ga:GAEvent A B none none", "sx2:SXPushShown w"}));
}

// The base template takes the derived type as its parameter, and the GCategory declared here
// becomes the category of the events it sends.
struct DealsTracker : GABaseTracker<DealsTracker> {
  static constexpr const char* GCategory = "DEALS";
};

TEST_F(TrackingHubTest, FeatureTrackersSendUnderTheirCategory) {
  // The tracker is made before the hub is configured and is used unchanged afterwards, so it must
  // look the hub up at each send and not keep what it found when it was built.
  DealsTracker tracker;
  tracker.sendGAEvent("OPEN_DEAL", std::nullopt, 12);  // before configuration: nothing
  Tracking::configure(std::make_shared<FakeGA>(log_), nullptr);
  tracker.sendGAEvent("OPEN_DEAL", std::nullopt, 12);
  tracker.sendGAEvent("FILTER", std::string("today"));
  // Two lines for three sends: the one made before configuration is lost. The label and the value
  // are each optional, independently of the other.
  EXPECT_EQ(log_->calls,
            (std::vector<std::string>{"ga:GAEvent DEALS OPEN_DEAL none 12", "ga:GAEvent DEALS FILTER \"today\" none"}));
}

}  // namespace
