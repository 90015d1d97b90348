#pragma once

#include <optional>
#include <vector>

#include "Source/redemption/Validated/MTValidatedDO.h"

class MTAbstractError;

// What the validated presenter asks of its screen. The screen's presenter link is the module
// view base's (MTModuleViewController).
class MTValidatedViewProtocol {
 public:
  virtual ~MTValidatedViewProtocol() = default;
  virtual void showValidatedVouchers(const std::vector<MTValidatedDO>& vouchers) = 0;
  // The voucher concerned when there is one, and the module error to show.
  virtual void showRedeemError(const std::optional<MTValidatedDO>& voucher, const MTAbstractError& error) = 0;
  virtual void showProgress() = 0;
  virtual void hideProgress() = 0;
};
