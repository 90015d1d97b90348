#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/payments/Summary/PaymentSummaryDataManager.h"
#include "Source/payments/Summary/PaymentSummaryInteractorInputProtocol.h"
#include "Source/payments/Summary/PaymentSummaryInteractorOutputProtocol.h"
#include "Source/shell/module/MTInteractor.h"

class KVDealPayment;
class KVItemPayment;
class KVMerchantPayment;
class KVOptionPayment;
class MTPaymentHistoryEntryDO;
class MTPaymentSummaryItemDO;
class PaymentSummaryDealDO;
class PaymentSummaryOptionDO;

// The statement of one payment: fetched through the data manager, summed by option and deal
// (invoices positive, credits negative; the sums are written into the entities), ordered for
// display and turned into one entry with its deal payments and other payments.
class PaymentSummaryInteractor
    : public MTInteractor<PaymentSummaryInteractorOutputProtocol, PaymentSummaryDataManagerProtocol>,
      public PaymentSummaryInteractorInputProtocol,
      public std::enable_shared_from_this<PaymentSummaryInteractor> {
 public:
  using DataManager = PaymentSummaryDataManager;

  void requestPayment(const std::optional<std::string>& paymentId) override;
  void requestPaymentDetails(const std::optional<std::string>& paymentId) override;

  // The statement entry of a payment whose statement is stored.
  std::shared_ptr<MTPaymentHistoryEntryDO> createPaymentWithDetailsDisplayObject(
      const std::shared_ptr<KVMerchantPayment>& payment);

  // Display orders (strict weak orders): the later launch date first (undated deals last), then
  // the title; the title; invoices before credits, then the larger amount.
  virtual bool dealPaymentPrecedes(const KVDealPayment& a, const KVDealPayment& b) const;
  virtual bool optionPaymentPrecedes(const KVOptionPayment& a, const KVOptionPayment& b) const;
  virtual bool itemPaymentPrecedes(const KVItemPayment& a, const KVItemPayment& b) const;
  // One order for every pair of titles: root collation, then the bytes.
  static bool titlePrecedes(const std::optional<std::string>& a, const std::optional<std::string>& b);

 private:
  std::shared_ptr<KVMerchantPayment> paymentWithId(const std::optional<std::string>& paymentId);
  std::shared_ptr<PaymentSummaryDealDO> dealDisplayObject(const KVDealPayment& deal) const;
  std::shared_ptr<PaymentSummaryOptionDO> optionDisplayObject(const KVOptionPayment& option) const;
  static std::shared_ptr<MTPaymentSummaryItemDO> itemDisplayObject(const KVItemPayment& item);
};
