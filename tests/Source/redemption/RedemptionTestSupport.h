#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/KVRedemptionControllerDelegate.h"
#include "Source/tracking/Tracking.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "sandbox/routes/MerchantScope.h"
#include "tests/support/FeatureSandboxFixture.h"

using feature_testing::RecordingGA;
using feature_testing::TrackedEvent;

// What the redemption controller told its delegate, in order.
class RecordingControllerDelegate : public KVRedemptionControllerDelegate {
 public:
  struct Call {
    std::string kind;  // "validated", "redeemed", "failValidate", "failRedeem"
    std::shared_ptr<KVVoucher> voucher;
    std::optional<foundation::DomainError> error;
  };

  void didValidateVoucher(const std::shared_ptr<KVVoucher>& voucher) override { calls.push_back({"validated", voucher, {}}); }
  void didRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher) override { calls.push_back({"redeemed", voucher, {}}); }
  void didFailValidateVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override {
    calls.push_back({"failValidate", voucher, error});
  }
  void didFailRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override {
    calls.push_back({"failRedeem", voucher, error});
  }

  std::vector<Call> calls;
};

// The sandbox with a logged-in merchant, and the tracking hub writing analytics events down.
class RedemptionSandboxTest : public FeatureSandboxFixture {
 protected:
  void SetUp() override {
    FeatureSandboxFixture::SetUp();
    recordTracking(false);
  }
  void TearDown() override {
    foundation::Log::resetSink();
    FeatureSandboxFixture::TearDown();
    backEndClockFollows() = false;
    sandbox::useSystemClock();
  }

  // The manual clock started at the real time, and the back end's clock kept reading what it
  // reads from then on: the tests move the manual clock ahead of the real one, and a redemption
  // the back end dates is then still not before the press that made it, as with two clocks in step.
  static void startDeviceAndBackEndClocksAtNow() {
    startManualClockAtNow();
    backEndClockFollows() = true;
    keepBackEndClockWithDevice();
  }
  static bool& backEndClockFollows() {
    static bool follows = false;
    return follows;
  }
  static void keepBackEndClockWithDevice() {
    if (!backEndClockFollows() || !foundation::RunLoop::main().isManualClock()) return;
    sandbox::setClockStart(static_cast<std::int64_t>(std::floor(foundation::RunLoop::main().unixNow())));
  }
  static void settle(double seconds = 1.0) {
    FeatureSandboxFixture::settle(seconds);
    keepBackEndClockWithDevice();
  }
  void answer(const std::function<bool()>& done) {
    ASSERT_TRUE(waitFor(done)) << "no answer came";
    settle();
  }
  // Runs the loop until `done`, then lets late work run, so that a second answer would show.
  void settle(const std::function<bool()>& done) {
    ASSERT_TRUE(waitFor(done)) << "no answer came";
    foundation::RunLoop::main().drain();
  }

  // Every log line from now on.
  void captureLog() {
    foundation::Log::setSink([this](foundation::LogLevel, const std::string& line) { logLines_.push_back(line); });
  }
  // Neither a log line nor a tracking record mentions the text.
  void expectNowhere(const std::string& text) {
    for (const auto& line : logLines_) EXPECT_EQ(line.find(text), std::string::npos) << line;
    for (const auto& event : ga_->events) {
      EXPECT_EQ(event.label.value_or("").find(text), std::string::npos);
      EXPECT_EQ(event.action.find(text), std::string::npos);
    }
  }

  // Requests other than the logins' token requests.
  std::size_t clientRequestCount() const {
    std::size_t count = 0;
    for (const auto& request : sandbox().requests()) {
      if (request.path.find("oauth/access_token") == std::string::npos) ++count;
    }
    return count;
  }

  std::vector<std::string> logLines_;
};
