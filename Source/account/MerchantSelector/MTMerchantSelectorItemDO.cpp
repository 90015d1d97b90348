/*
 * Holds one merchant's display data, fixed at construction, and orders two items by their shown
 * names. The interactor creates the items and the presenter sorts them with compare.
 */
#include "Source/account/MerchantSelector/MTMerchantSelectorItemDO.h"

#include "platform/foundation/Collator.h"

MTMerchantSelectorItemDO::MTMerchantSelectorItemDO(std::optional<std::string> identifier,
                                                   std::optional<std::string> name,
                                                   std::optional<std::string> permalink, bool shouldDisplayIdentifier)
    : identifier_(std::move(identifier)),
      name_(std::move(name)),
      permalink_(std::move(permalink)),
      shouldDisplayIdentifier_(shouldDisplayIdentifier) {}

std::shared_ptr<MTMerchantSelectorItemDO> MTMerchantSelectorItemDO::merchantSelectorItemWithIdentifier(
    std::optional<std::string> identifier, std::optional<std::string> name, std::optional<std::string> permalink,
    bool shouldDisplayIdentifier) {
  return std::make_shared<MTMerchantSelectorItemDO>(std::move(identifier), std::move(name), std::move(permalink),
                                                    shouldDisplayIdentifier);
}

// "Café" and "CAFE" compare as 0 here, although the interactor's collision check takes them for
// different names. A result of 0 therefore doesn't mean the same merchant, and the presenter's
// sort needs a further key.
int MTMerchantSelectorItemDO::compare(const MTMerchantSelectorItemDO& other) const {
  if (&other == this) return 0;
  return foundation::Collator::compareCaseDiacriticInsensitive(formattedName(), other.formattedName());
}
