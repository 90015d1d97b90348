#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/shell/module/MTError.h"

// The three ways a statement summary fails; shown in place of the table, without retry.
class PaymentSummaryError : public MTError<PaymentSummaryError> {
 public:
  enum PaymentSummaryErrorCode : long {
    detailError = 302,
    noDetailsError = 303,
    paymentNotFoundError = 304,
  };

  // Fetching the statement failed; the cause is not kept.
  static PaymentSummaryError paymentDetailErrorWithError(std::shared_ptr<const foundation::DomainError> error);
  // The payment's status has no statement yet.
  static PaymentSummaryError noDetailsErrorForStatus(const std::optional<std::string>& status);
  // The payment is not stored.
  static PaymentSummaryError paymentNotFound();

  // Whether an error of the module is of this class (by its domain).
  static bool isPaymentSummaryError(const MTAbstractError& error);
};
