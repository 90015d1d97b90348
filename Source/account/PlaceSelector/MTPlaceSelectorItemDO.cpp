/*
 * Holds the texts of one place card and orders cards by name. The address text starts unset and is
 * filled in later by the presenter, which also does the sorting.
 */
#include "Source/account/PlaceSelector/MTPlaceSelectorItemDO.h"

#include "platform/foundation/Collator.h"

MTPlaceSelectorItemDO::MTPlaceSelectorItemDO(Text identifier, Text name, Text locality, Text region, Text postcode,
                                             Text neighborhood, Text street)
    : identifier_(std::move(identifier)),
      name_(std::move(name)),
      locality_(std::move(locality)),
      region_(std::move(region)),
      postcode_(std::move(postcode)),
      neighborhood_(std::move(neighborhood)),
      street_(std::move(street)) {}

std::shared_ptr<MTPlaceSelectorItemDO> MTPlaceSelectorItemDO::initPlaceWithIdentifier(Text identifier, Text name,
                                                                                       Text locality, Text region,
                                                                                       Text postcode,
                                                                                       Text neighborhood, Text street) {
  return std::make_shared<MTPlaceSelectorItemDO>(std::move(identifier), std::move(name), std::move(locality),
                                                 std::move(region), std::move(postcode), std::move(neighborhood),
                                                 std::move(street));
}

// A missing name compares as an empty one. Two different items can also give 0, for example "Café"
// and "CAFE", so 0 doesn't mean the same place; the presenter's sort then falls back to the
// identifiers.
int MTPlaceSelectorItemDO::compare(const MTPlaceSelectorItemDO& other) const {
  if (&other == this) return 0;
  return foundation::Collator::compareCaseDiacriticInsensitive(name_.value_or(""), other.name_.value_or(""));
}
