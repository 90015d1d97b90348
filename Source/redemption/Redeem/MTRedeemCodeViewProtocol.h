#pragma once

#include "Source/redemption/Redeem/MTRedeemViewSettingsDO.h"

class MTAbstractError;

// What the redeem presenter asks of a screen that validates typed or scanned codes. The
// screen's presenter link is the module view base's (MTModuleViewController).
class MTRedeemCodeViewProtocol {
 public:
  virtual ~MTRedeemCodeViewProtocol() = default;
  virtual void useViewSettings(const MTRedeemViewSettingsDO& settings) = 0;
  virtual void showActivityIndicator() = 0;
  virtual void hideActivityIndicator() = 0;
  virtual void showError(const MTAbstractError& error) = 0;
  // A redemption has just ended.
  virtual void showSuccessMessage() = 0;
};
