#pragma once

#include <cstdint>
#include <string>

#include "Source/shell/module/MTErrorRecovererProtocol.h"

class MTAbstractError;

// What the validated module's errors call back (the validated presenter).
class MTValidatedErrorRecovererProtocol : public virtual MTErrorRecovererProtocol {
 public:
  // Attaches the bill and tip (cents) to the earlier redemption of the voucher.
  virtual void eventEditRedeemedVoucher(const std::string& voucherId, std::int64_t totalAmount,
                                        std::int64_t tipAmount) = 0;
  // The merchant gives up: the module ends.
  virtual void eventCancelRedemption(const MTAbstractError& error) = 0;
  // The merchant has read what the record holds of a redemption it cannot tell from theirs: the
  // voucher is redeemed.
  virtual void eventRedemptionSeen(const std::string&) {}
};
