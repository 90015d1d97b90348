#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/module/MTErrorRecovererProtocol.h"
#include "Source/shell/module/MTRecoveryAttempter.h"
#include "platform/foundation/DomainError.h"
#include "platform/foundation/Json.h"

// The error a module hands to its screen: the title and message to show, the titles of the
// recovery actions and of the cancel action, the object that performs a recovery, and what to do
// on cancel. Transport and controller errors (KVError) travel inside it as the underlying error.
//
// Each module declares its own error class with MTError (see there); this class is also the
// error of modules that declare none. The domain of an error class is the bundle identifier, a
// point and the class name without a leading "MT" and a trailing "Error".
class MTAbstractError : public foundation::DomainError {
 public:
  using OnCancelledBlock = std::function<void(const MTAbstractError& error)>;

  // The entries an error is built with. Texts are already localised.
  struct UserInfo {
    std::optional<std::string> localizedDescription;    // the title
    std::optional<std::string> localizedFailureReason;  // the message
    std::shared_ptr<const foundation::DomainError> underlyingError;
    std::shared_ptr<MTRecoveryAttempter> recoveryAttempter;
    std::optional<std::vector<std::string>> localizedRecoveryOptions;  // by option index
    std::optional<std::string> cancelButtonTitle;   // the cancel action when there are options
    std::optional<std::string> dismissButtonTitle;  // the cancel action when there are none
    // The option that only leaves the alert (a "Dismiss" among the options of an alert without a
    // cancel): Escape goes through it, its recovery included.
    std::optional<long> acknowledgingOption;
    OnCancelledBlock onCancelled;
    foundation::Json values = foundation::Json::object();  // anything else, for logs and reports
  };

  MTAbstractError(std::string domain, long code, UserInfo userInfo);

  // The domain rule, for this class and for any class name.
  static std::string defaultDomain();
  static std::string defaultDomainForClassName(const std::string& className);

  // A new error: the user info (or none) with the underlying error, the attempter and the
  // options set over it, each only when given.
  static MTAbstractError errorWithCode(long code,
                                       std::shared_ptr<const foundation::DomainError> underlyingError = nullptr,
                                       std::optional<std::vector<std::string>> recoveryOptions = std::nullopt,
                                       std::shared_ptr<MTRecoveryAttempter> recoveryAttempter = nullptr,
                                       std::optional<UserInfo> userInfo = std::nullopt);
  // Code 1: one option "error_request_fail_retry_action" that sends the recoverer eventRetry with
  // the invocation, when both exist and the recoverer retries; the underlying error, else KVError
  // 1000, gives title and message.
  static MTAbstractError genericError(std::shared_ptr<const foundation::DomainError> underlyingError,
                                      const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
                                      MTInvocation invocation);
  // Code 2, titled "login_login_no_country": one option "login_login_select_country" that sends the
  // recoverer eventSelectCountryAndRetry, when it offers that; underlying error else KVError 2000.
  static MTAbstractError countryError(std::shared_ptr<const foundation::DomainError> underlyingError,
                                      const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
                                      MTInvocation invocation);

  // The texts of the module error pattern (see MTError): "error_request_fail_retry_title", with
  // the message "error_request_fail_retry_message" when the module shows one.
  static UserInfo retryTexts(bool withMessage);
  // The same, with the message, for an action the merchant sent: when the answer leaves unknown
  // whether the back end acted, the texts say that the result is not known, never that it failed.
  static UserInfo actionRetryTexts(const std::shared_ptr<const foundation::DomainError>& error);

  const std::shared_ptr<MTRecoveryAttempter>& recoveryAttempter() const { return attempter_; }
  const std::optional<std::vector<std::string>>& localizedRecoveryOptions() const { return options_; }
  const std::optional<std::string>& cancelButtonTitle() const { return cancelTitle_; }
  const std::optional<std::string>& dismissButtonTitle() const { return dismissTitle_; }
  const std::optional<long>& acknowledgingOption() const { return acknowledgingOption_; }

  // What the error alert shows.
  std::optional<std::string> suggestedTitle() const;
  std::optional<std::string> suggestedMessage() const;
  // Nothing when a cancel or dismiss title is set to the empty text; else the cancel title (with
  // options) or the dismiss title (without), the other one, then "general_general_ok".
  std::optional<std::string> suggestedCancelButtonTitle() const;
  // An attempter and an empty (not absent) list of options: recover with option 0, no dialog.
  bool shouldRecoverWithoutDialog() const;
  // Never empty.
  OnCancelledBlock onCancelledBlock() const;
  // Asks the attempter to recover with the option; false without an attempter.
  bool attemptRecovery(long optionIndex) const;

 protected:
  MTAbstractError() = default;

  // The builders for a given domain (the class's, see MTError).
  static MTAbstractError errorWithCodeInDomain(std::string domain, long code,
                                               std::shared_ptr<const foundation::DomainError> underlyingError,
                                               std::optional<std::vector<std::string>> recoveryOptions,
                                               std::shared_ptr<MTRecoveryAttempter> recoveryAttempter,
                                               std::optional<UserInfo> userInfo);
  static MTAbstractError retryErrorInDomain(std::string domain, long code,
                                            std::shared_ptr<const foundation::DomainError> underlyingError,
                                            const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
                                            MTInvocation invocation, std::optional<UserInfo> userInfo);
  static MTAbstractError countryErrorInDomain(std::string domain,
                                              std::shared_ptr<const foundation::DomainError> underlyingError,
                                              const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
                                              MTInvocation invocation);

 private:
  std::shared_ptr<MTRecoveryAttempter> attempter_;
  std::optional<std::vector<std::string>> options_;
  std::optional<std::string> cancelTitle_;
  std::optional<std::string> dismissTitle_;
  std::optional<long> acknowledgingOption_;
  OnCancelledBlock onCancelled_;
};
