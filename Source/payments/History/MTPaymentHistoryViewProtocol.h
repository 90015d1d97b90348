#pragma once

#include "Source/shell/module/MTListViewProtocol.h"

// What the payment history presenter asks of its screen.
class MTPaymentHistoryViewProtocol : public virtual MTListViewProtocol {
 public:
  virtual void refreshData() = 0;
};
