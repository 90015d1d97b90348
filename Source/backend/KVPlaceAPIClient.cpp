/*
 * Fetches a merchant's places, stores them and links them to the stored merchant. The caller
 * supplies the path; the answer must be a JSON array, whose entries are mapped to attribute
 * dictionaries, filtered and persisted one by one. The merchant link and the save come after the
 * loop and before the completion, which therefore sees places already stored.
 */
#include "Source/backend/KVPlaceAPIClient.h"

#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVEMEAPlaceAPIClient.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/KVUSPlaceAPIClient.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVPlace.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"

using foundation::Json;

std::shared_ptr<KVPlaceAPIClient> KVAPI::placeClient() { return clientForClass<KVPlaceAPIClient>(); }

std::shared_ptr<KVPlaceAPIClient> KVPlaceAPIClient::APIClientForPlatform(int platform) {
  if (platform == 0) return std::make_shared<KVUSPlaceAPIClient>();
  if (platform == 1) return std::make_shared<KVEMEAPlaceAPIClient>();
  return nullptr;
}

store::Dictionary KVPlaceAPIClient::kv_placeDictFromResponse(const Json& place) {
  // A place without "location" still maps: the address fields are simply absent, and only
  // identifier and name decide whether it is kept.
  const Json& location = KVJSON::dictionaryOrEmptyForKey(place, "location");
  store::Dictionary values{
      {KVPlaceAttributes::identifier(), NullIfNil(KVJSON::stringForKey(place, "id"))},
      {KVPlaceAttributes::name(), NullIfNil(KVJSON::stringForKey(place, "name"))},
      {KVPlaceAttributes::locality(), NullIfNil(KVJSON::stringForKey(location, "locality"))},
      {KVPlaceAttributes::region(), NullIfNil(KVJSON::stringForKey(location, "region"))},
      {KVPlaceAttributes::postcode(), NullIfNil(KVJSON::stringForKey(location, "postcode"))},
      {KVPlaceAttributes::country(), NullIfNil(KVJSON::stringForKey(location, "country"))},
      {KVPlaceAttributes::neighborhood(), NullIfNil(KVJSON::stringForKey(location, "neighborhood"))},
      {KVPlaceAttributes::street(), NullIfNil(KVJSON::stringForKey(location, "street_address"))},
  };
  return KVJSON::dictionaryRemovingEmptyEntries(values);
}

KVAPIClient::Task KVPlaceAPIClient::getPlacesFromURLPath(const KVRequestPath& path, PlacesCompletion completion) {
  // The callbacks hold this pointer, which keeps the client alive until the answer arrives and
  // lets them read merchantUUID().
  auto self = std::static_pointer_cast<KVPlaceAPIClient>(shared_from_this());
  return GET(
      path,
      [self, completion](const Task&, const std::optional<Json>& response) {
        // Without a completion the answer is dropped here, before anything is stored or linked.
        if (!completion) return;
        if (!response) {
          completion(std::nullopt, KVClientSupport::emptyAnswerError());
          return;
        }
        if (!response->is_array()) {
          completion(std::nullopt, KVError::errorWithCode(1000, KVLocalizedString(
                                                                    "general_error_general_error_response_class_issue_ios")));
          return;
        }
        std::vector<std::shared_ptr<KVPlace>> places;
        for (const auto& entry : *response) {
          // The checks below read the mapped dictionary, not the raw entry, so a value removed as
          // empty counts as missing.
          const store::Dictionary values = kv_placeDictFromResponse(entry);
          // A place without identifier or name cannot be chosen; it is left out.
          if (!KVJSON::stringForKey(values, KVPlaceAttributes::identifier()) ||
              !KVJSON::stringForKey(values, KVPlaceAttributes::name())) {
            continue;
          }
          // An entry that yields no object is left out too, so the list holds no null places.
          if (auto place = KVPlace::persistManagedObjectWithDictionary(store::Value(values), false, 0)) {
            places.push_back(std::move(place));
          }
        }
        // The answer is the merchant's whole list of places.
        if (self->merchantUUID() && !self->merchantUUID()->empty()) {
          if (auto merchant = KVMerchant::findFirstByAttribute(KVMerchantAttributes::uuid(),
                                                               store::Value(*self->merchantUUID()))) {
            // Gets only the places kept above, so an entry left out of the list is not linked
            // either.
            merchant->setLocations(places);
          }
        }
        // Saves the places and the merchant's link together.
        KVManagedObject::persistContext();
        completion(places, std::nullopt);
      },
      KVClientSupport::onFailure(self, completion));
}
