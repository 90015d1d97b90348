#pragma once

#include <functional>
#include <optional>
#include <string>

class MTLoginError;

// The login module's dialogs.
class MTLoginAlert {
 public:
  static void showResetPasswordForEmail(const std::string& email);
  // The field starts with the e-mail when there is one; OK stays disabled while it is empty.
  static void showForgotPasswordAlertWithEmail(const std::optional<std::string>& email,
                                               std::function<void(const std::string& typed)> acceptBlock);
  static void showSupportAlertWithForgotPasswordBlock(std::function<void()> forgotPassword,
                                                      std::function<void()> contactSupport);
  static void showLoginErrorAlert(const MTLoginError& error);
  static void showLoginErrorWithRecoveryOptionsAlert(const MTLoginError& error);
};
