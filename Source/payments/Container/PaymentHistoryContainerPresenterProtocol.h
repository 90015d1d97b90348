#pragma once

#include "Source/payments/History/MTPaymentHistoryDelegateProtocol.h"

// What the tablet's payment container screen tells its presenter.
class PaymentHistoryContainerPresenterProtocol : public virtual MTPaymentHistoryDelegateProtocol {
 public:
  // Builds the list and has it embedded.
  virtual void eventViewReady() = 0;
  virtual void eventChangedToLandscape() = 0;
  virtual void eventChangedToPortrait() = 0;
};
