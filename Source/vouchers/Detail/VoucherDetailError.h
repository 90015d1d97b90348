#pragma once

#include <memory>

#include "Source/shell/module/MTError.h"

enum class VoucherDetailErrorCode : long { genericError = 0 };

// Every failure the voucher detail shows: titled with the general error text, the message of
// the underlying error; no retry.
class VoucherDetailError : public MTError<VoucherDetailError> {
 public:
  static VoucherDetailError voucherDetailGenericErrorWithError(std::shared_ptr<const foundation::DomainError> error);
  // A failed update of the bill and tip: the generic error, except that an update that may have
  // reached the back end is told as not known (titled and worded by KVError::kOutcomeUnknown), and
  // one the back end's record shows not saved, or changed meanwhile on another device, in the
  // client's own words.
  static VoucherDetailError voucherDetailUpdateErrorWithError(std::shared_ptr<const foundation::DomainError> error);
};
