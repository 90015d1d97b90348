/*
 * Loads the current merchant's places, chooses one as the place in use and writes that choice to
 * the basic store. Each step starts from currentMerchant, and setAppPlaceWithIdentifier has to run
 * before persistPlaceInfo, which reads the place it set.
 */
#include "Source/account/PlaceSelector/MTPlaceSelectorDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVPlaceAPIClient.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVPlace.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVError.h"

// Null as soon as the configuration, its user or the user's merchant is missing.
std::shared_ptr<KVMerchant> MTPlaceSelectorDataManager::currentMerchant() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  return user ? user->merchantLogin() : nullptr;
}

void MTPlaceSelectorDataManager::placesOnCompletion(PlacesCompletion completion) {
  auto client = KVAPI::placeClient();
  auto merchant = currentMerchant();
  if (!client || !merchant) {
    // This answer comes before the method returns, unlike one that waits for the client.
    if (completion) completion(std::nullopt, KVError::errorWithCode(1000));
    return;
  }
  // The client makes the answered places the merchant's places.
  client->getPlacesByMerchant(merchant, [completion](const auto& places, const auto& error) {
    if (!completion) return;
    if (error || !places) {
      // The client's own error is passed on; code 1000 stands in when there are neither places nor
      // an error.
      completion(std::nullopt, error ? error : std::optional<foundation::DomainError>(KVError::errorWithCode(1000)));
      return;
    }
    completion(places, std::nullopt);
  });
}

void MTPlaceSelectorDataManager::setAppPlaceWithIdentifier(const std::optional<std::string>& placeIdentifier) {
  auto merchant = currentMerchant();
  if (!merchant) return;
  // Stays null for no identifier or an unknown one, which clears the merchant's place. If two
  // places share an identifier, the later one wins.
  std::shared_ptr<KVPlace> chosen;
  if (placeIdentifier) {
    for (const auto& place : merchant->locations()) {
      if (place && place->identifier() == placeIdentifier) chosen = place;
    }
  }
  merchant->setPlaceLogin(chosen);
  KVManagedObject::persistContext();
}

void MTPlaceSelectorDataManager::persistPlaceInfo() {
  auto merchant = currentMerchant();
  auto place = merchant ? merchant->placeLogin() : nullptr;
  // Identifier and name are written together, so without a place both keys receive none.
  KVBasicStore::setNilString(place ? place->identifier() : std::nullopt, kPlaceIdStoreKey);
  KVBasicStore::setNilString(place ? place->name() : std::nullopt, kPlaceNameStoreKey);
}
