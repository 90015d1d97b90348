#pragma once

#include "Source/shell/module/MTListInteractorInputProtocol.h"

// What the payment history presenter asks of its interactor.
class MTPaymentHistoryInteractorInputProtocol : public virtual MTListInteractorInputProtocol {
 public:
  // The payments come from the US back end.
  virtual bool isUSAPI() = 0;
};
