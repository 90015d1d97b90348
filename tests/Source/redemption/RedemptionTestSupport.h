#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/KVRedemptionControllerDelegate.h"
#include "Source/tracking/GATrackingServiceProtocol.h"
#include "Source/tracking/Tracking.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/BackendSandboxFixture.h"

// One analytics event as the service received it.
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

// The analytics service behind the tracking hub, writing events down.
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
class RedemptionSandboxTest : public BackendSandboxFixture {
 protected:
  void SetUp() override {
    BackendSandboxFixture::SetUp();
    ga_ = std::make_shared<RecordingGA>();
    Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, nullptr));
  }
  void TearDown() override {
    foundation::Log::resetSink();
    Tracking::setSharedInstance(nullptr);
    BackendSandboxFixture::TearDown();
  }

  // Blue Door Bakery on the US back end (may redeem by name).
  void logInOwner() { ASSERT_TRUE(logIn("owner@bluedoor.example", "bluedoor-demo")); }
  // Lindenhof on the EMEA back end.
  void logInLindenhof() {
    useEMEA("DE");
    ASSERT_TRUE(logIn("inhaber@lindenhof.example", "lindenhof-demo"));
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

  std::shared_ptr<RecordingGA> ga_;
  std::vector<std::string> logLines_;
};
