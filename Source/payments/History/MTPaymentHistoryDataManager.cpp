/*
 * Gets pages from the payment client and single payments from the stored objects. The client is
 * looked up on each call and not kept, so a change of client takes effect at the next call.
 */
#include "Source/payments/History/MTPaymentHistoryDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/model/KVMerchantPayment.h"

void MTPaymentHistoryDataManager::getPaymentsPage(int page, int pageSize,
                                                  KVPaymentAPIClient::PaymentsCompletion completion) {
  auto client = KVAPI::paymentClient();
  if (!client) {
    // No back end configured: the answer still comes, once, as a failure.
    if (completion) completion(std::nullopt, std::nullopt);
    return;
  }
  client->getPaymentsPage(page, pageSize, std::move(completion));
}

std::shared_ptr<KVMerchantPayment> MTPaymentHistoryDataManager::getPaymentWithId(
    const std::optional<std::string>& identifier) {
  if (!identifier) return nullptr;
  return KVMerchantPayment::fetchWithIdentifier(identifier);
}

bool MTPaymentHistoryDataManager::isUSAPI() {
  auto client = KVAPI::paymentClient();
  // The null test must come first; with no client the answer is false, the same as for a nonzero
  // platform.
  return client && client->platform() == 0;
}
