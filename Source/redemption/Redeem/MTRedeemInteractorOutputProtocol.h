#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Redeem/MTRedeemError.h"
#include "Source/redemption/Redeem/MTRedeemVoucherDO.h"

// The redeem interactor's answers (the redeem presenter).
class MTRedeemInteractorOutputProtocol {
 public:
  virtual ~MTRedeemInteractorOutputProtocol() = default;
  // Who the module's errors call back.
  virtual std::shared_ptr<MTRedeemErrorRecovererProtocol> getRedeemErrorRecoverer() = 0;
  virtual void didValidateVoucher(const MTRedeemVoucherDO& voucher) = 0;
  // The voucher when the back end answered with one.
  virtual void didFailValidateVoucher(const std::optional<MTRedeemVoucherDO>& voucher, const MTRedeemError& error) = 0;
  // The vouchers kept for the query, once per word of the query that found them.
  virtual void didQuery(const std::string& query, const std::vector<MTRedeemVoucherDO>& vouchers) = 0;
  virtual void didFailQuery(const std::string& query, const MTRedeemError& error) = 0;
};
