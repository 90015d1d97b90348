#pragma once

#include "Source/shell/module/MTAbstractError.h"
#include "Source/shell/module/MTClassRegistry.h"

// The base of a module's error class: the builders answer errors of that class, in its domain.
//
//   class MTDealsError : public MTError<MTDealsError> {
//    public:
//     static MTDealsError dealsListingErrorWithError(std::shared_ptr<const foundation::DomainError> error,
//                                                    const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
//                                                    MTInvocation invocation) {
//       return retryErrorWithCode(321, error, recoverer, std::move(invocation), retryTexts(true));
//     }
//   };
//
// An error class adds no fields; everything lives in the user info.
template <class Self>
class MTError : public MTAbstractError {
 public:
  static std::string defaultDomain() { return defaultDomainForClassName(MTClassRegistry::className<Self>()); }

  static Self errorWithCode(long code, std::shared_ptr<const foundation::DomainError> underlyingError = nullptr,
                            std::optional<std::vector<std::string>> recoveryOptions = std::nullopt,
                            std::shared_ptr<MTRecoveryAttempter> recoveryAttempter = nullptr,
                            std::optional<UserInfo> userInfo = std::nullopt) {
    return make(errorWithCodeInDomain(defaultDomain(), code, std::move(underlyingError), std::move(recoveryOptions),
                                      std::move(recoveryAttempter), std::move(userInfo)));
  }
  static Self genericError(std::shared_ptr<const foundation::DomainError> underlyingError,
                           const std::shared_ptr<MTErrorRecovererProtocol>& recoverer, MTInvocation invocation) {
    return make(retryErrorInDomain(defaultDomain(), 1, std::move(underlyingError), recoverer, std::move(invocation),
                                   std::nullopt));
  }
  static Self countryError(std::shared_ptr<const foundation::DomainError> underlyingError,
                           const std::shared_ptr<MTErrorRecovererProtocol>& recoverer, MTInvocation invocation) {
    return make(countryErrorInDomain(defaultDomain(), std::move(underlyingError), recoverer, std::move(invocation)));
  }
  // The module error pattern: the generic retry error with the module's own code and texts.
  static Self retryErrorWithCode(long code, std::shared_ptr<const foundation::DomainError> underlyingError,
                                 const std::shared_ptr<MTErrorRecovererProtocol>& recoverer, MTInvocation invocation,
                                 std::optional<UserInfo> userInfo) {
    return make(retryErrorInDomain(defaultDomain(), code, std::move(underlyingError), recoverer,
                                   std::move(invocation), std::move(userInfo)));
  }

 protected:
  static Self make(MTAbstractError error) {
    Self self;
    static_cast<MTAbstractError&>(self) = std::move(error);
    return self;
  }
};
