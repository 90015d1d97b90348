/*
 * Looks up a deal by its UUID through KVDeal, keeping no state.
 */
#include "Source/vouchers/Filter/FilterOptionsDataManager.h"

#include "Source/backend/model/KVDeal.h"

std::shared_ptr<KVDeal> FilterOptionsDataManager::getDealWithId(const std::string& dealUUID) {
  return KVDeal::fetchWithIdentifier(dealUUID);
}
