#pragma once

#include "Source/account/PlaceSelector/MTPlaceSelectorError.h"
#include "Source/account/PlaceSelector/MTPlaceSelectorInteractorInputProtocol.h"
#include "Source/shell/module/MTDataManager.h"

class KVMerchant;

// The current merchant's places from the back end, its chosen place and the two place keys of
// the login state.
class MTPlaceSelectorDataManager : public MTDataManager<MTPlaceSelectorError>,
                                   public MTPlaceSelectorDataManagerInputProtocol {
 public:
  // A failed request leaves the merchant's known places as they were.
  void placesOnCompletion(PlacesCompletion completion) override;
  // Only one of the merchant's own places can become its place; anything else clears it.
  void setAppPlaceWithIdentifier(const std::optional<std::string>& placeIdentifier) override;
  void persistPlaceInfo() override;

  static std::shared_ptr<KVMerchant> currentMerchant();
};
