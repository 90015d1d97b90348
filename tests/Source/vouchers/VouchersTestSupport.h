/*
 * Lets voucher tests check what the app tracks while it talks to a sandbox back end. Each test's
 * set-up installs a fresh recorder as the shared tracking services, so tracking calls made through
 * them end up as plain strings the test can compare. A test then logs in, starts some work and
 * waits with the settle helper before it reads the recorder. Tear-down drops the shared tracking
 * instance before the base fixture is taken down.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/GATrackingServiceProtocol.h"
#include "Source/tracking/SXTrackingServiceProtocol.h"
#include "Source/tracking/Tracking.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/BackendSandboxFixture.h"

namespace vouchers_test {

inline std::string L(const char* key) { return KVLocalizationManager::sharedInstance().localizedStringForKey(key, ""); }

// Analytics events and Spoorix clicks, each as one line, in the order sent:
// "GA REDEMPTION_HISTORY/SEARCH_SEND/-/-", "SX voucher_list/code_searched {}".
class RecordingTracking : public GATrackingServiceProtocol, public SXTrackingServiceProtocol {
 public:
  void GASetupDebugConfigurationEnabled(bool) override {}
  void GAStartTrackerWithId(const std::string&, double, bool, unsigned) override {}
  void GASendAndSetScreenName(const std::string&) override {}
  // A missing label or value is written as "-", while a value of 0 is still written as "0".
  // Category "A", action "B", no label and value 0 give "GA A/B/-/0".
  void GASendEventWithCategory(const std::string& category, const std::string& action,
                               const std::optional<std::string>& label, std::optional<long long> value) override {
    lines.push_back("GA " + category + "/" + action + "/" + label.value_or("-") + "/" +
                    (value ? std::to_string(*value) : std::string("-")));
  }
  std::string GAVersionInfo() override { return {}; }

  void SXSetupDebugConfigurationEnabled(bool, const std::string&) override {}
  void SXDebugLog(bool) override {}
  void SXTrackKVViewControllerPage(const std::string& page) override { pages.push_back(page); }
  // Forwards to the longer overload with no data and position 0, so both forms of a click are
  // recorded in one format.
  void SXTrackClick(const std::string& widget, const std::string& content) override {
    SXTrackClick(widget, content, std::nullopt, 0, std::nullopt);
  }
  // A non-zero position adds only " pos", not the number, and the last argument is not recorded.
  // Missing data and an empty map both give "{}".
  void SXTrackClick(const std::string& widget, const std::string& content, const std::optional<ClickData>& data,
                    std::uint64_t position, const std::optional<std::string>&) override {
    std::string text = "{";
    if (data) {
      // The text starts as "{", so a size above 1 means a pair is already there and a comma is
      // due: a=1 and b=2 become "{a=1,b=2".
      for (const auto& [key, value] : *data) text += (text.size() > 1 ? "," : "") + key + "=" + value;
    }
    lines.push_back("SX " + widget + "/" + content + " " + text + "}" + (position ? " pos" : ""));
  }
  void SXTrackExperiment(const std::string&, const std::string&, const std::string&, std::uint64_t) override {}
  void SXTrackPushShown(const std::string&) override {}
  void SXTrackPushOpened(const std::string&) override {}
  void SXTrackDeeplinkAlertShown(const std::string&) override {}
  void SXUpdateUserId(const std::optional<std::string>&) override {}
  void SXUpdateMerchantId(const std::optional<std::string>&) override {}
  void SXUpdateSessionWithReferralSource(const std::string&, const std::optional<std::string>&) override {}
  void SXCleanupSessionWithReferralSource(const std::string&) override {}
  std::optional<std::string> SXPageNameForPageId(const std::string& pageId) override { return pageId; }

  std::vector<std::string> lines;
  // Kept apart from the lines, so page views don't disturb the expected order of events and
  // clicks.
  std::vector<std::string> pages;
};

inline std::shared_ptr<RecordingTracking> installRecordingTracking() {
  auto tracking = std::make_shared<RecordingTracking>();
  // One object serves as both services, which is what keeps GA and SX entries in a single
  // sequence.
  Tracking::configure(tracking, tracking);
  return tracking;
}

// The sandbox with Blue Door Bakery logged in on the US back end, and tracking written down.
class VoucherSandboxTest : public BackendSandboxFixture {
 protected:
  void SetUp() override {
    BackendSandboxFixture::SetUp();
    tracking_ = installRecordingTracking();
  }
  void TearDown() override {
    Tracking::setSharedInstance(nullptr);
    BackendSandboxFixture::TearDown();
  }
  void logInOwner() { ASSERT_TRUE(logIn("owner@bluedoor.example", "bluedoor-demo")); }
  void logInLindenhof() {
    // Comes before the login so that the login runs with this region already set.
    useEMEA("DE");
    ASSERT_TRUE(logIn("inhaber@lindenhof.example", "lindenhof-demo"));
  }
  // Runs the loop until `done`, then lets late work run.
  void settle(const std::function<bool()>& done) {
    // A failed assertion returns from this helper only, skipping the drain; the calling test
    // carries on unless it checks for the failure.
    ASSERT_TRUE(waitFor(done)) << "no answer came";
    foundation::RunLoop::main().drain();
  }
  std::size_t listRequests() const { return sandbox().requests("GET", "v2/merchant_vouchers").size(); }

  std::shared_ptr<RecordingTracking> tracking_;
};

}  // namespace vouchers_test
