#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVPaymentAPIClient.h"
#include "Source/backend/model/KVMerchantPayment.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/tracking/GATrackingServiceProtocol.h"
#include "Source/tracking/SXTrackingServiceProtocol.h"
#include "Source/tracking/Tracking.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/BackendSandboxFixture.h"

namespace payments_test {

inline constexpr const char* kMerchantUUID = "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01";  // Blue Door Bakery
// Demo payments of Blue Door Bakery, newest first.
inline constexpr const char* kNotStarted = "5e0f7a21-3b9c-4d8e-a1f2-000000880109";
inline constexpr const char* kCleared = "5e0f7a21-3b9c-4d8e-a1f2-000000880107";
inline constexpr const char* kSentToBank = "5e0f7a21-3b9c-4d8e-a1f2-000000880106";
inline constexpr const char* kVoided = "5e0f7a21-3b9c-4d8e-a1f2-000000880104";
inline constexpr const char* kClearedStatement = "9a1b2c3d-0000-4e5f-8a9b-0000000026a1";

inline std::string paymentsPath() { return std::string("v2/merchants/") + kMerchantUUID + "/payments"; }
inline std::string statementPath(const std::string& statement) {
  return std::string("v2/merchants/") + kMerchantUUID + "/accounts_payable/statements/" + statement + "/summary";
}
inline std::string usd(std::int64_t cents, bool trimZeros = false) {
  return KVCurrencyAmount::formattedCurrency("USD", static_cast<double>(cents), trimZeros);
}

struct TrackedEvent {
  std::string category;
  std::string action;
  std::optional<std::string> label;
  std::optional<long long> value;
  bool operator==(const TrackedEvent&) const = default;
};

inline void PrintTo(const TrackedEvent& event, std::ostream* out) {
  *out << event.category << "/" << event.action << "/" << event.label.value_or("(none)") << "/"
       << (event.value ? std::to_string(*event.value) : "(none)");
}

class RecordingGA : public GATrackingServiceProtocol {
 public:
  void GASetupDebugConfigurationEnabled(bool) override {}
  void GAStartTrackerWithId(const std::string&, double, bool, unsigned) override {}
  void GASendAndSetScreenName(const std::string&) override {}
  void GASendEventWithCategory(const std::string& category, const std::string& action,
                               const std::optional<std::string>& label, std::optional<long long> value) override {
    events.push_back({category, action, label, value});
  }
  std::string GAVersionInfo() override { return "Recording"; }
  std::vector<TrackedEvent> events;
};

struct TrackedClick {
  std::string widget;
  std::string content;
  std::optional<SXTrackingServiceProtocol::ClickData> data;
  std::uint64_t position = 0;
};

class RecordingSX : public SXTrackingServiceProtocol {
 public:
  void SXSetupDebugConfigurationEnabled(bool, const std::string&) override {}
  void SXDebugLog(bool) override {}
  void SXTrackKVViewControllerPage(const std::string&) override {}
  void SXTrackClick(const std::string& widget, const std::string& content) override {
    clicks.push_back({widget, content, std::nullopt, 0});
  }
  void SXTrackClick(const std::string& widget, const std::string& content, const std::optional<ClickData>& data,
                    std::uint64_t position, const std::optional<std::string>&) override {
    clicks.push_back({widget, content, data, position});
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
  std::vector<TrackedClick> clicks;
};

// The sandbox with Blue Door Bakery's owner logged in on the US back end, and both tracking
// services writing down what they are sent.
class PaymentsSandboxTest : public BackendSandboxFixture {
 protected:
  void SetUp() override {
    BackendSandboxFixture::SetUp();
    ga_ = std::make_shared<RecordingGA>();
    sx_ = std::make_shared<RecordingSX>();
    Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, sx_));
  }
  void TearDown() override {
    Tracking::setSharedInstance(nullptr);
    BackendSandboxFixture::TearDown();
  }

  void logInOwner() { ASSERT_TRUE(logIn("owner@bluedoor.example", "bluedoor-demo")); }
  void logInLindenhof() {
    useEMEA("DE");
    ASSERT_TRUE(logIn("inhaber@lindenhof.example", "lindenhof-demo"));
  }

  // The first page of payments, stored as the list's client stores them.
  std::vector<std::shared_ptr<KVMerchantPayment>> loadPayments() {
    bool done = false;
    std::vector<std::shared_ptr<KVMerchantPayment>> loaded;
    KVAPI::paymentClient()->getPaymentsPage(1, 25, [&](const auto& payments, const auto&) {
      if (payments) loaded = *payments;
      done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    return loaded;
  }

  std::vector<TrackedEvent> paymentEvents() const {
    std::vector<TrackedEvent> found;
    for (const auto& event : ga_->events) {
      if (event.category == "PAYMENTS") found.push_back(event);
    }
    return found;
  }
  std::size_t requestCount(const std::string& path) const { return sandbox().requests("GET", path).size(); }

  std::shared_ptr<RecordingGA> ga_;
  std::shared_ptr<RecordingSX> sx_;
};

}  // namespace payments_test
