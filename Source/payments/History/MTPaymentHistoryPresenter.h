#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "Source/payments/History/MTPaymentHistoryDelegateProtocol.h"
#include "Source/payments/History/MTPaymentHistoryErrorRecovererProtocol.h"
#include "Source/payments/History/MTPaymentHistoryInteractor.h"
#include "Source/payments/History/MTPaymentHistoryInteractorOutputProtocol.h"
#include "Source/payments/History/MTPaymentHistoryPresenterProtocol.h"
#include "Source/payments/History/MTPaymentHistoryViewProtocol.h"
#include "Source/shell/module/MTAbstractListPresenter.h"
#include "platform/ui/ViewController.h"
#include "Source/shell/router/MTRouterModules.h"

class MTPaymentHistoryEntryDO;

// The payment history: one list under the key "default", paged by the list base. A chosen row
// opens its statement: through the delegate when one is set (the tablet's container), else by
// pushing a statement summary.
class MTPaymentHistoryPresenter
    : public MTListPresenter<MTPaymentHistoryPresenter, MTPaymentHistoryViewProtocol,
                             MTPaymentHistoryInteractorInputProtocol>,
      public virtual MTPaymentHistoryPresenterProtocol,
      public virtual MTPaymentHistoryInteractorOutputProtocol,
      public virtual MTPaymentHistoryErrorRecovererProtocol,
      public MTFeatureRefreshProtocol {
 public:
  using Interactor = MTPaymentHistoryInteractor;
  static constexpr const char* kContentKey = "default";
  static constexpr const char* kCellReuseIdentifier = "ruid_paymentCell";

  static std::optional<std::string> defaultStoryboardName() { return "MTPaymentHistory"; }

  void preparePresenterWithViewPresentationBlock(PresentationBlock block) override;
  std::any formatDisplayObject(std::any object, const std::optional<std::string>& key) override;

  void eventShowPaymentDetails(const std::optional<std::string>& identifier) override;
  void eventRefreshView() override;
  void eventRequestPayments() override;

  std::shared_ptr<MTPaymentHistoryDelegateProtocol> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MTPaymentHistoryDelegateProtocol>& delegate) { delegate_ = delegate; }

  // The check number as a row shows it: "--" without one; a US EFT payment's without its
  // leading letters and zeros.
  std::string mt_formattedCheckNumberForPayment(const MTPaymentHistoryEntryDO& entry);
  static std::string mt_removeEFTPrefix(const std::string& checkNumber);

 private:
  std::weak_ptr<MTPaymentHistoryDelegateProtocol> delegate_;
};
