#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Source/account/MerchantSelector/MTMerchantSelectorErrorRecovererProtocol.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorItemDO.h"

class MTAbstractError;

// What the merchant selector's presenter asks of its interactor.
class MTMerchantSelectorInteractorInputProtocol {
 public:
  // (the items in the merchants' order, or nothing; the module error)
  using ItemsCompletion = std::function<void(const std::optional<std::vector<std::shared_ptr<MTMerchantSelectorItemDO>>>& items,
                                             const std::shared_ptr<MTAbstractError>& error)>;
  virtual ~MTMerchantSelectorInteractorInputProtocol() = default;
  virtual void merchantsOnCompletion(ItemsCompletion completion) = 0;
};

// What the interactor asks of the presenter.
class MTMerchantSelectorInteractorOutputProtocol {
 public:
  virtual ~MTMerchantSelectorInteractorOutputProtocol() = default;
  virtual std::shared_ptr<MTMerchantSelectorErrorRecovererProtocol> getErrorRecoverer() = 0;
  virtual bool loadMerchantsFromConfiguration() const = 0;
  virtual void setLoadMerchantsFromConfiguration(bool load) = 0;
};
