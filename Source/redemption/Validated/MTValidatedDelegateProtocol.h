#pragma once

#include <string>

// Who opened the validated module hears how it ended (the redeem presenter).
class MTValidatedDelegateProtocol {
 public:
  virtual ~MTValidatedDelegateProtocol() = default;
  // A voucher was redeemed, or its earlier redemption's bill and tip were set.
  virtual void didRedeemVoucher(const std::string& voucherId) = 0;
  virtual void didCancelRedemption() = 0;
};
