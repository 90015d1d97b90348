#pragma once

#include <memory>

#include "Source/account/MerchantSelector/MTMerchantSelectorDelegateProtocol.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorItemDO.h"

// What the merchant selector's screens ask of their presenter.
class MTMerchantSelectorPresenterProtocol {
 public:
  virtual ~MTMerchantSelectorPresenterProtocol() = default;
  // Always 1.
  virtual int numberOfSections() const = 0;
  // The number of listed merchants, whatever the section (0 before the list is loaded).
  virtual int numberOfItemsInSection(int section) const = 0;
  // The item at the index; none past the end.
  virtual std::shared_ptr<MTMerchantSelectorItemDO> itemAtIndex(int index, int section) const = 0;
  virtual void eventItemSelected(const std::shared_ptr<MTMerchantSelectorItemDO>& item) = 0;
  virtual std::shared_ptr<MTMerchantSelectorDelegateProtocol> delegate() const = 0;
  virtual void setDelegate(std::shared_ptr<MTMerchantSelectorDelegateProtocol> delegate) = 0;
  virtual bool loadMerchantsFromConfiguration() const = 0;
  virtual void setLoadMerchantsFromConfiguration(bool load) = 0;
};
