#pragma once

#include <memory>
#include <vector>

#include "Source/account/MerchantSelector/MTMerchantSelectorDataManager.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorInteractorInputProtocol.h"
#include "Source/shell/module/MTInteractor.h"

// Turns the user's merchants into rows: in the merchants' order, every row showing the
// identifier as soon as two merchants share a name; an empty list is error 386, a failed
// request 385.
class MTMerchantSelectorInteractor
    : public MTInteractor<MTMerchantSelectorInteractorOutputProtocol, MTMerchantSelectorDataManagerInputProtocol>,
      public MTMerchantSelectorInteractorInputProtocol {
 public:
  using DataManager = MTMerchantSelectorDataManager;

  void merchantsOnCompletion(ItemsCompletion completion) override;

  static std::vector<std::shared_ptr<MTMerchantSelectorItemDO>> mt_merchantDisplayObjectsFromMerchants(
      const std::vector<std::shared_ptr<KVMerchant>>& merchants);
  // Whether two merchants carry exactly the same name (case counts). A merchant without a name
  // takes part as the empty name.
  static bool mt_nameCollisionsOccuredForMerchants(const std::vector<std::shared_ptr<KVMerchant>>& merchants);
};
