#include "Source/backend/KVEMEAPlaceAPIClient.h"

KVAPIClient::Task KVEMEAPlaceAPIClient::getPlacesByMerchant(const std::shared_ptr<KVMerchant>&,
                                                            PlacesCompletion completion) {
  auto maker = createKVAPIPath()("v2");
  appendCountryCodePathPart(*maker)
      .appendPathComponent("merchants")
      .appendRequiredPathComponent(merchantUUID(), "merchant UUID")
      .appendPathComponent("places");
  return getPlacesFromURLPath(maker, std::move(completion));
}
