#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/account/PlaceSelector/MTPlaceSelectorErrorRecovererProtocol.h"
#include "Source/account/PlaceSelector/MTPlaceSelectorItemDO.h"
#include "platform/foundation/DomainError.h"

class KVPlace;

// What the place selector's presenter asks of its interactor.
class MTPlaceSelectorInteractorInputProtocol {
 public:
  using ItemsCompletion = std::function<void(const std::optional<std::vector<std::shared_ptr<MTPlaceSelectorItemDO>>>& items,
                                             const std::shared_ptr<MTAbstractError>& error)>;
  virtual ~MTPlaceSelectorInteractorInputProtocol() = default;
  virtual void placesOnCompletion(ItemsCompletion completion) = 0;
  // Makes the item's place (none: no place) the merchant's place and stores it.
  virtual void setAppPlace(const std::shared_ptr<MTPlaceSelectorItemDO>& item) = 0;
};

// What the interactor asks of the presenter.
class MTPlaceSelectorInteractorOutputProtocol {
 public:
  virtual ~MTPlaceSelectorInteractorOutputProtocol() = default;
  virtual std::shared_ptr<MTPlaceSelectorErrorRecovererProtocol> getErrorRecoverer() = 0;
  virtual void didSetAppPlace(const std::optional<std::string>& placeIdentifier) = 0;
};

// Where the places come from and where the chosen one goes.
class MTPlaceSelectorDataManagerInputProtocol {
 public:
  using PlacesCompletion = std::function<void(const std::optional<std::vector<std::shared_ptr<KVPlace>>>& places,
                                              const std::optional<foundation::DomainError>& error)>;
  virtual ~MTPlaceSelectorDataManagerInputProtocol() = default;
  virtual void placesOnCompletion(PlacesCompletion completion) = 0;
  virtual void setAppPlaceWithIdentifier(const std::optional<std::string>& placeIdentifier) = 0;
  virtual void persistPlaceInfo() = 0;
};
