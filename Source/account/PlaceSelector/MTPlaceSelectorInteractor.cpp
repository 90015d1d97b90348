/*
 * Turns the back end's places into card items for the presenter and passes the chosen card's
 * identifier down to be stored. Failures from the data manager are wrapped in a selector error
 * that carries the presenter as its recoverer.
 */
#include "Source/account/PlaceSelector/MTPlaceSelectorInteractor.h"

#include "Source/backend/model/KVPlace.h"

void MTPlaceSelectorInteractor::placesOnCompletion(ItemsCompletion completion) {
  if (!completion) return;
  auto data = dataManager();
  // Held weakly, so a pending request doesn't keep the presenter alive through this reference; if
  // it has gone by then, the error gets a null recoverer.
  std::weak_ptr<MTPlaceSelectorInteractorOutputProtocol> weakOutput = presenter();
  if (!data) {
    auto output = weakOutput.lock();
    completion(std::nullopt, std::make_shared<MTPlaceSelectorError>(MTPlaceSelectorError::placeSelectorError(
                                 nullptr, output ? output->getErrorRecoverer() : nullptr)));
    return;
  }
  data->placesOnCompletion([weakOutput, completion](const auto& places, const auto& error) {
    if (error) {
      auto output = weakOutput.lock();
      completion(std::nullopt, std::make_shared<MTPlaceSelectorError>(MTPlaceSelectorError::placeSelectorError(
                                   std::make_shared<foundation::DomainError>(*error),
                                   output ? output->getErrorRecoverer() : nullptr)));
      return;
    }
    std::vector<std::shared_ptr<MTPlaceSelectorItemDO>> items;
    // An answer with neither places nor an error counts as an empty list, and null places are
    // dropped, so the completion gets only non-null items.
    for (const auto& place : places.value_or(std::vector<std::shared_ptr<KVPlace>>{})) {
      if (auto item = mt_createPlaceDOWithPlace(place)) items.push_back(std::move(item));
    }
    completion(items, nullptr);
  });
}

void MTPlaceSelectorInteractor::setAppPlace(const std::shared_ptr<MTPlaceSelectorItemDO>& item) {
  const auto identifier = item ? item->identifier() : std::nullopt;
  if (auto data = dataManager()) {
    // The place is set before it is persisted, and the presenter is told last, so its delegate
    // moves on after both calls. The presenter is told even when there is no data manager.
    data->setAppPlaceWithIdentifier(identifier);
    data->persistPlaceInfo();
  }
  if (auto output = presenter()) output->didSetAppPlace(identifier);
}

std::shared_ptr<MTPlaceSelectorItemDO> MTPlaceSelectorInteractor::mt_createPlaceDOWithPlace(
    const std::shared_ptr<KVPlace>& place) {
  if (!place) return nullptr;
  return MTPlaceSelectorItemDO::initPlaceWithIdentifier(place->identifier(), place->name(), place->locality(),
                                                        place->region(), place->postcode(), place->neighborhood(),
                                                        place->street());
}
