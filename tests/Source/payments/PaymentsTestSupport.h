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
#include "Source/tracking/Tracking.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/FeatureSandboxFixture.h"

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

using feature_testing::RecordingGA;
using feature_testing::RecordingSX;
using feature_testing::TrackedClick;
using feature_testing::TrackedEvent;

// The sandbox with Blue Door Bakery's owner logged in on the US back end, and both tracking
// services writing down what they are sent.
class PaymentsSandboxTest : public FeatureSandboxFixture {
 protected:
  void SetUp() override {
    FeatureSandboxFixture::SetUp();
    recordTracking();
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

  std::vector<TrackedEvent> paymentEvents() const { return ga_->eventsIn("PAYMENTS"); }
  std::size_t requestCount(const std::string& path) const { return sandbox().requests("GET", path).size(); }
};

}  // namespace payments_test
