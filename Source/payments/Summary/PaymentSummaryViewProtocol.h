#pragma once

#include <memory>

class MTAbstractError;
class MTPaymentHistoryEntryDO;

// What the statement summary's presenter asks of its screen.
class PaymentSummaryViewProtocol {
 public:
  virtual ~PaymentSummaryViewProtocol() = default;
  // The title: check date and amount.
  virtual void updateTitleWithDO(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) = 0;
  // The statement's rows.
  virtual void updateViewWithDO(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) = 0;
  virtual void showError(const MTAbstractError& error) = 0;
};
