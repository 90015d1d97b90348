#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Source/backend/KVAPIClient.h"
#include "platform/foundation/DomainError.h"
#include "platform/store/Value.h"

class KVMerchant;
class KVPlace;

// The place family: the locations of the logged-in merchant, stored as places and made the
// merchant's places once an answer arrived.
class KVPlaceAPIClient : public KVAPIClient {
 public:
  // (the places in answer order, or nothing; error)
  using PlacesCompletion = std::function<void(const std::optional<std::vector<std::shared_ptr<KVPlace>>>& places,
                                              const std::optional<foundation::DomainError>& error)>;

  // 0 a new US client, 1 a new EMEA client, anything else null.
  static std::shared_ptr<KVPlaceAPIClient> APIClientForPlatform(int platform);

  // The places of the client's merchant (its UUID names the path; the merchant argument is not
  // used). Returns the request's task, null when it was refused.
  virtual Task getPlacesByMerchant(const std::shared_ptr<KVMerchant>& merchant, PlacesCompletion completion) = 0;

 protected:
  KVPlaceAPIClient() = default;

  Task getPlacesFromURLPath(const KVRequestPath& path, PlacesCompletion completion);
  // One place object as the stored place's attributes (missing and empty values left out).
  static store::Dictionary kv_placeDictFromResponse(const Json& place);
};
