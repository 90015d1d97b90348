/*
 * Asks for the places below the client's own merchant UUID; the merchant passed in plays no part
 * in the path.
 */
#include "Source/backend/KVUSPlaceAPIClient.h"

KVAPIClient::Task KVUSPlaceAPIClient::getPlacesByMerchant(const std::shared_ptr<KVMerchant>&,
                                                          PlacesCompletion completion) {
  auto maker = createKVAPIPath()("v2/merchants");
  maker->appendRequiredPathComponent(merchantUUID(), "merchant UUID").appendPathComponent("places");
  return getPlacesFromURLPath(maker, std::move(completion));
}
