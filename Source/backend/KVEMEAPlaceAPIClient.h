#pragma once

#include "Source/backend/KVPlaceAPIClient.h"

// The places request of the EMEA back end, under the country code.
class KVEMEAPlaceAPIClient : public KVPlaceAPIClient {
 public:
  KVEMEAPlaceAPIClient() = default;
  Task getPlacesByMerchant(const std::shared_ptr<KVMerchant>& merchant, PlacesCompletion completion) override;
};
