/*
 * Four answers in two pairs, success and failure: one pair for the payment alone, one for its
 * summed statement, so the receiver can tell which request an answer belongs to.
 */
#pragma once

#include <memory>

class MTAbstractError;
class MTPaymentHistoryEntryDO;

// The answers of the statement summary's interactor.
class PaymentSummaryInteractorOutputProtocol {
 public:
  virtual ~PaymentSummaryInteractorOutputProtocol() = default;
  virtual void didReceivePayment(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) = 0;
  virtual void didFailRequestPayment(const MTAbstractError& error) = 0;
  virtual void didReceivePaymentDetails(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) = 0;
  virtual void didFailRequestPaymentDetails(const MTAbstractError& error) = 0;
};
