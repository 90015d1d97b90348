/*
 * Declares the payment history's source of payments, which adds no state of its own, so its calls
 * need no set order.
 */
#pragma once

#include "Source/payments/History/MTPaymentHistoryDataManagerInputProtocol.h"
#include "Source/payments/History/MTPaymentHistoryError.h"
#include "Source/shell/module/MTDataManager.h"

// Payments from the payment client and the object store.
class MTPaymentHistoryDataManager : public MTDataManager<MTPaymentHistoryError>,
                                    public MTPaymentHistoryDataManagerInputProtocol {
 public:
  void getPaymentsPage(int page, int pageSize, KVPaymentAPIClient::PaymentsCompletion completion) override;
  // Null for an absent identifier; otherwise the answer of the stored-object lookup.
  std::shared_ptr<KVMerchantPayment> getPaymentWithId(const std::optional<std::string>& identifier) override;
  bool isUSAPI() override;
};
