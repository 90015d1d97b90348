#pragma once

#include <optional>
#include <string>

#include "Source/notifications/PushManager.h"

// The "PAYMENT" channel: the default local notification and banner with the one payment text;
// a tap opens the payment history.
class PaymentPushManager : public PushManager {
 public:
  static constexpr const char* kPushName = "payment_push";

  std::string sxPushName() const override { return kPushName; }
  bool handleNotificationTap(const std::string& channel) override;
  std::optional<std::string> notificationText(const std::string&) override {
    return localized("payments_summary_generic_push");
  }
  std::string notificationImageName(const std::string&) override { return "ic_payment"; }
};
