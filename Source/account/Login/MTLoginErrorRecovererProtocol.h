#pragma once

#include <optional>
#include <string>

#include "Source/shell/module/MTErrorRecovererProtocol.h"

// The events that the login errors' recovery options call (the login presenter).
class MTLoginErrorRecovererProtocol : public virtual MTErrorRecovererProtocol {
 public:
  virtual bool eventForgotPasswordWithEmail(const std::optional<std::string>& email) = 0;
  virtual void eventShowPassword(bool show) = 0;
  virtual void eventShowSupport(bool form) = 0;
  virtual bool eventOpenConsumerApp() = 0;
  virtual void eventSoftResetLoginAttempts(bool keepHelp) = 0;
};
