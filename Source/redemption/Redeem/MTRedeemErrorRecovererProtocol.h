#pragma once

#include <optional>
#include <string>

#include "Source/shell/module/MTErrorRecovererProtocol.h"

// What the redeem module's errors call back (the redeem presenter).
class MTRedeemErrorRecovererProtocol : public MTRetryRecovererProtocol {
 public:
  // Asks for camera access; once the platform has answered, granted or not, runs the invocation
  // on the main queue. True.
  virtual bool eventRequestAccessForVideoAndRetry(const MTInvocation& invocation) = 0;
  // Opens the platform's settings page of the application; whether it opened.
  virtual bool eventOpenSettings() = 0;
  // The codes of the validation in hand (nothing clears one), and validating them again.
  virtual void eventUpdateTemporaryMainCode(const std::optional<std::string>& code) = 0;
  virtual void eventUpdateTemporaryCustomerCode(const std::optional<std::string>& code) = 0;
  virtual void eventUpdateTemporaryDealId(const std::optional<std::string>& dealId) = 0;
  virtual void eventValidateTemporaryCodes() = 0;
};
