#pragma once

#include "Source/redemption/Redeem/MTRedeemNameViewProtocol.h"

// The redeem module's view (its container screen, which passes most calls to the child it
// shows).
class MTRedeemViewProtocol : public virtual MTRedeemNameViewProtocol {
 public:
  // Redeeming on scan is on for the first time: tell the merchant once.
  virtual void showAutoRedeemWarning() = 0;
  virtual void showScanRedeem() = 0;
  virtual void showCodeRedeem() = 0;
  virtual void showNameRedeem() = 0;
};
