/*
 * Fetches pages of deals for the campaign picker by passing the request to the shared deal client
 * and its answer to the caller.
 */
#include "Source/deals/DealList/DealListDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVDealAPIClient.h"

void DealListDataManager::getDealsPage(int page, int pageSize, DealsCompletion completion) {
  auto client = KVAPI::dealClient();
  if (!client) {
    // Without a client the completion runs before this method returns, with no deals and an error.
    if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
    return;
  }
  client->getDealsPage(page, pageSize, std::string(kDealsContext),
                       [completion](const std::optional<KVDealAPIClient::Deals>& deals,
                                    const KVDealAPIClient::Error& error) {
                         if (completion) completion(deals, error);
                       });
}
