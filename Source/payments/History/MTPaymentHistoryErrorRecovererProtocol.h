#pragma once

#include "Source/shell/module/MTErrorRecovererProtocol.h"

// The retry of a failed page of payments.
class MTPaymentHistoryErrorRecovererProtocol : public virtual MTErrorRecovererProtocol {
 public:
  virtual void eventRequestPayments() = 0;
};
