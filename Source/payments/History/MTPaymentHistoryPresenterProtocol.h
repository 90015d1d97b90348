#pragma once

#include <optional>
#include <string>

#include "Source/shell/module/MTListPresenterProtocol.h"

// What the payment history screen asks of its presenter.
class MTPaymentHistoryPresenterProtocol : public virtual MTListPresenterProtocol {
 public:
  // Opens the statement of the payment.
  virtual void eventShowPaymentDetails(const std::optional<std::string>& identifier) = 0;
  // Reloads the list from its first page.
  virtual void eventRefreshView() = 0;
};
