#pragma once

#include <memory>

#include "Source/account/PlaceSelector/MTPlaceSelectorDataManager.h"
#include "Source/account/PlaceSelector/MTPlaceSelectorInteractorInputProtocol.h"
#include "Source/shell/module/MTInteractor.h"

// The places as cards in the answered order (an empty answer is an empty list, not an error),
// and the chosen place made the merchant's and stored.
class MTPlaceSelectorInteractor
    : public MTInteractor<MTPlaceSelectorInteractorOutputProtocol, MTPlaceSelectorDataManagerInputProtocol>,
      public MTPlaceSelectorInteractorInputProtocol {
 public:
  using DataManager = MTPlaceSelectorDataManager;

  void placesOnCompletion(ItemsCompletion completion) override;
  void setAppPlace(const std::shared_ptr<MTPlaceSelectorItemDO>& item) override;

  static std::shared_ptr<MTPlaceSelectorItemDO> mt_createPlaceDOWithPlace(const std::shared_ptr<KVPlace>& place);
};
