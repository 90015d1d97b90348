#pragma once

#include <memory>
#include <string>

#include "Source/shell/module/MTError.h"

class MTLoginErrorRecovererProtocol;

// Every failure of the login module, with the texts and recovery options the login screen shows.
// Codes: 64 any failure, 65 no merchant, 66 a few failed attempts (offers to show the password),
// 67 many failed attempts (forgot password, support, dismiss), 68 password reset failed,
// 69 no country, 70 merchant request failed.
class MTLoginError : public MTError<MTLoginError> {
 public:
  static constexpr long kHelpThreshold = 2;

  // No error: 65; attempts equal to the threshold: 66; twice the threshold: 67; otherwise 64.
  static MTLoginError loginErrorWithError(std::shared_ptr<const foundation::DomainError> error, long attempts,
                                          const std::shared_ptr<MTLoginErrorRecovererProtocol>& recoverer);
  static MTLoginError resetPasswordErrorWithError(std::shared_ptr<const foundation::DomainError> error,
                                                  const std::string& email);
  static MTLoginError countryError();
  static MTLoginError merchantErrorWithError(std::shared_ptr<const foundation::DomainError> error);

 private:
  static MTLoginError mt_genericError(std::shared_ptr<const foundation::DomainError> error);
  static MTLoginError mt_noMerchantError(const std::shared_ptr<MTLoginErrorRecovererProtocol>& recoverer);
  static MTLoginError mt_fewAttemptsError(std::shared_ptr<const foundation::DomainError> error,
                                          const std::shared_ptr<MTLoginErrorRecovererProtocol>& recoverer);
  static MTLoginError mt_manyAttemptsError(std::shared_ptr<const foundation::DomainError> error,
                                           const std::shared_ptr<MTLoginErrorRecovererProtocol>& recoverer);
};
