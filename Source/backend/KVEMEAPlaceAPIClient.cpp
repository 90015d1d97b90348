/*
 * Places are requested under the path that merchantPath derives from this client; the merchant
 * passed in is ignored.
 */
#include "Source/backend/KVEMEAPlaceAPIClient.h"

#include "Source/backend/KVClientSupport.h"

KVAPIClient::Task KVEMEAPlaceAPIClient::getPlacesByMerchant(const std::shared_ptr<KVMerchant>&,
                                                            PlacesCompletion completion) {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathComponent("places");
  return getPlacesFromURLPath(maker, std::move(completion));
}
