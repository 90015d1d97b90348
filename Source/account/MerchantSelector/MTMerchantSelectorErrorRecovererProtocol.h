#pragma once

#include "Source/shell/module/MTErrorRecovererProtocol.h"

class MTAbstractError;

// What the merchant selector's errors reach back to: load the merchants again, or give up.
class MTMerchantSelectorErrorRecovererProtocol : public virtual MTErrorRecovererProtocol {
 public:
  virtual void eventRequestMerchants() = 0;
  virtual void eventCancelMerchantSelection(const MTAbstractError& error) = 0;
};
