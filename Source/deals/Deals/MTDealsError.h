/*
 * Defines the campaign list's errors, told apart by code: one for listing deals, one for
 * analytics. Both factories take the cause, the object that can retry and the call to repeat.
 */
#pragma once

#include <memory>

#include "Source/shell/module/MTError.h"

// The campaigns list's failures; each offers to send the failed request again.
class MTDealsError : public MTError<MTDealsError> {
 public:
  static constexpr long kListingErrorCode = 321;
  static constexpr long kAnalyticsErrorCode = 322;

  // An empty invocation, or a recoverer that cannot retry, gives an error without the retry
  // option.
  static MTDealsError dealsListingErrorWithError(std::shared_ptr<const foundation::DomainError> error,
                                                 const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
                                                 MTInvocation invocation);
  static MTDealsError dealsAnalyticsErrorWithError(std::shared_ptr<const foundation::DomainError> error,
                                                   const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
                                                   MTInvocation invocation);
};
