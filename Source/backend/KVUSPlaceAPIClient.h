#pragma once

#include "Source/backend/KVPlaceAPIClient.h"

// The places request of the US back end.
class KVUSPlaceAPIClient : public KVPlaceAPIClient {
 public:
  KVUSPlaceAPIClient() = default;
  Task getPlacesByMerchant(const std::shared_ptr<KVMerchant>& merchant, PlacesCompletion completion) override;
};
