#pragma once

#include <memory>

#include "Source/shell/module/MTError.h"
#include "Source/shell/module/MTErrorRecovererProtocol.h"

// The voucher list's recoverer: requests the page that failed again.
class VoucherListErrorRecovererProtocol : public virtual MTErrorRecovererProtocol {
 public:
  virtual void eventRequestVouchers() = 0;
};

enum class VoucherListErrorCode : long {
  listingError = 0,
  voucherCodeFormatError = 1,
};

// The voucher list's errors: a failed page (with a retry) and a rejected search code.
class VoucherListError : public MTError<VoucherListError> {
 public:
  // The recoverer is held weakly: a retry after the list is gone requests nothing.
  static VoucherListError voucherListingError(std::shared_ptr<const foundation::DomainError> error,
                                              const std::shared_ptr<VoucherListErrorRecovererProtocol>& recoverer);
  static VoucherListError voucherCodeFormatError(std::shared_ptr<const foundation::DomainError> error = nullptr);
};
