#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Source/redemption/Validated/MTValidatedDO.h"
#include "Source/redemption/Validated/MTValidatedError.h"

// The validated interactor's answers (the validated presenter).
class MTValidatedInteractorOutputProtocol {
 public:
  virtual ~MTValidatedInteractorOutputProtocol() = default;
  virtual void didValidatedVouchers(const std::vector<MTValidatedDO>& vouchers) = 0;
  virtual void didRedeemVoucher(const MTValidatedDO& voucher) = 0;
  // The voucher when there is one to show.
  virtual void didFailRedeemVoucher(const std::optional<MTValidatedDO>& voucher, const MTValidatedError& error) = 0;
  virtual void didEditRedeemedVoucher(const MTValidatedDO& voucher) = 0;
  virtual void didFailEditRedeemedVoucher(const std::optional<MTValidatedDO>& voucher,
                                          const MTValidatedError& error) = 0;
  // Who the module's errors call back.
  virtual std::shared_ptr<MTValidatedErrorRecovererProtocol> getValidatedErrorRecoverer() = 0;
};
