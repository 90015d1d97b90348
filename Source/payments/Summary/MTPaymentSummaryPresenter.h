#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/payments/Summary/PaymentSummaryInteractor.h"
#include "Source/payments/Summary/PaymentSummaryInteractorOutputProtocol.h"
#include "Source/payments/Summary/PaymentSummaryPresenterProtocol.h"
#include "Source/payments/Summary/PaymentSummaryViewProtocol.h"
#include "Source/shell/module/MTPresenter.h"
#include "platform/ui/ViewController.h"

class MTPaymentHistoryEntryDO;
class MTPaymentSummaryItemDO;

// The statement of one payment: asks first for the payment (the title), then for its statement
// (the rows), and writes every display text before the screen sees an entry.
class MTPaymentSummaryPresenter
    : public MTPresenter<MTPaymentSummaryPresenter, PaymentSummaryViewProtocol, PaymentSummaryInteractorInputProtocol>,
      public PaymentSummaryPresenterProtocol,
      public PaymentSummaryInteractorOutputProtocol {
 public:
  using Interactor = PaymentSummaryInteractor;

  static std::optional<std::string> defaultStoryboardName() { return "PaymentSummary"; }

  const std::optional<std::string>& paymentId() const override { return paymentId_; }
  void setPaymentId(std::optional<std::string> paymentId) override { paymentId_ = std::move(paymentId); }
  void eventViewReady() override;
  void eventUpdateView() override;

  void didReceivePayment(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) override;
  void didFailRequestPayment(const MTAbstractError& error) override;
  void didReceivePaymentDetails(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) override;
  void didFailRequestPaymentDetails(const MTAbstractError& error) override;

  // The display texts of an entry, its deals, options and items.
  static void formatPayment(MTPaymentHistoryEntryDO& payment);
  // An item's amount (a credit negated), reason and, for some invoices, detail.
  static void formatItem(MTPaymentSummaryItemDO& item);

 private:
  std::optional<std::string> paymentId_;
};

// The name the container and the statement screen use.
using PaymentSummaryPresenter = MTPaymentSummaryPresenter;
