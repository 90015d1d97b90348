/*
 * Looks payments up in the local store and passes requests for details to the payment client.
 */
#include "Source/payments/Summary/PaymentSummaryDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/model/KVMerchantPayment.h"

std::shared_ptr<KVMerchantPayment> PaymentSummaryDataManager::getPaymentWithId(const std::string& identifier) {
  return KVMerchantPayment::fetchWithIdentifier(identifier);
}

void PaymentSummaryDataManager::getPaymentDetailsForPayment(const std::shared_ptr<KVMerchantPayment>& payment,
                                                            KVPaymentAPIClient::PaymentCompletion completion) {
  auto client = KVAPI::paymentClient();
  if (!client) {
    // Without a client the completion still runs, at once, with neither payment nor error; the
    // interactor treats the null payment as a failed request.
    if (completion) completion(nullptr, std::nullopt);
    return;
  }
  client->getPaymentDetailsForPayment(payment, std::move(completion));
}
