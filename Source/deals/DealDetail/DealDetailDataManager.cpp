/*
 * Gets one deal either straight from what KVDeal finds under the identifier, or through the deal
 * client, whose answer comes by completion.
 */
#include "Source/deals/DealDetail/DealDetailDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/model/KVDeal.h"

std::shared_ptr<KVDeal> DealDetailDataManager::fetchDealWithId(const std::string& dealId) {
  return KVDeal::fetchWithIdentifier(dealId);
}

void DealDetailDataManager::getDealWithId(const std::string& dealId, DealCompletion completion) {
  auto client = KVAPI::dealClient();
  if (!client) {
    // This failure reaches the completion before getDealWithId returns, so a caller must have its
    // own state ready before it asks.
    if (completion) completion(nullptr, KVClientSupport::notOfferedError());
    return;
  }
  // The identifier becomes a path segment only through the client's path maker.
  client->getDealDetails(dealId, [completion](const std::shared_ptr<KVDeal>& deal, const KVDealAPIClient::Error& error) {
    if (completion) completion(deal, error);
  });
}
