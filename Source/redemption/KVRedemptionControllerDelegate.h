#pragma once

#include <memory>

#include "platform/foundation/DomainError.h"

class KVVoucher;

// What the redemption controller reports, once per validation and once per redemption.
class KVRedemptionControllerDelegate {
 public:
  virtual ~KVRedemptionControllerDelegate() = default;
  // The voucher exists and can be shown: redeemable, redeemed, expired or with a payment problem.
  virtual void didValidateVoucher(const std::shared_ptr<KVVoucher>& voucher) = 0;
  virtual void didRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher) = 0;
  // The voucher may be null (a failed request, a code nobody has).
  virtual void didFailValidateVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                      const foundation::DomainError& error) = 0;
  virtual void didFailRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                    const foundation::DomainError& error) = 0;
};
