#pragma once

#include <memory>

#include "Source/shell/module/MTError.h"

class MTPaymentHistoryErrorRecovererProtocol;

// A page of payments could not be loaded (193): retry or dismiss.
class MTPaymentHistoryError : public MTError<MTPaymentHistoryError> {
 public:
  static constexpr long kPaymentsListingErrorCode = 193;

  static MTPaymentHistoryError paymentsListingErrorWithError(
      std::shared_ptr<const foundation::DomainError> error,
      const std::shared_ptr<MTPaymentHistoryErrorRecovererProtocol>& recoverer);
};
