/*
 * Fetches pages of deals from the deal client of the current platform, looked up anew on each
 * call, and tells whether that client is the US one.
 */
#include "Source/deals/Deals/MTDealsDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVDealAPIClient.h"

void MTDealsDataManager::getDealsPage(int page, int pageSize, DealsCompletion completion) {
  auto client = KVAPI::dealClient();
  // With no client the completion runs before this call returns, carrying an error and no deals.
  if (!client) {
    if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
    return;
  }
  client->getDealsPage(page, pageSize, std::string(kDealsContext),
                       [completion](const std::optional<KVDealAPIClient::Deals>& deals,
                                    const KVDealAPIClient::Error& error) {
                         if (completion) completion(deals, error);
                       });
}

bool MTDealsDataManager::isUSAPI() const {
  auto client = KVAPI::dealClient();
  return client && client->platform() == 0;
}
