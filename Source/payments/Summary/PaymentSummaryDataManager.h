#pragma once

#include "Source/payments/Summary/PaymentSummaryDataManagerProtocol.h"
#include "Source/payments/Summary/PaymentSummaryError.h"
#include "Source/shell/module/MTDataManager.h"

// The payment from the object store, its statement from the payment client.
class PaymentSummaryDataManager : public MTDataManager<PaymentSummaryError>, public PaymentSummaryDataManagerProtocol {
 public:
  std::shared_ptr<KVMerchantPayment> getPaymentWithId(const std::string& identifier) override;
  void getPaymentDetailsForPayment(const std::shared_ptr<KVMerchantPayment>& payment,
                                   KVPaymentAPIClient::PaymentCompletion completion) override;
};
