#pragma once

#include <memory>
#include <optional>
#include <string>

// One card of the place list: the place's identifier, name and address parts, and the address
// text the presenter formats for the card.
class MTPlaceSelectorItemDO {
 public:
  using Text = std::optional<std::string>;
  MTPlaceSelectorItemDO(Text identifier, Text name, Text locality, Text region, Text postcode, Text neighborhood,
                        Text street);
  static std::shared_ptr<MTPlaceSelectorItemDO> initPlaceWithIdentifier(Text identifier, Text name, Text locality,
                                                                        Text region, Text postcode,
                                                                        Text neighborhood, Text street);

  const Text& identifier() const { return identifier_; }
  const Text& name() const { return name_; }
  const Text& locality() const { return locality_; }
  const Text& region() const { return region_; }
  const Text& postcode() const { return postcode_; }
  const Text& neighborhood() const { return neighborhood_; }
  const Text& street() const { return street_; }
  const Text& formattedAddress() const { return formattedAddress_; }
  void setFormattedAddress(Text address) { formattedAddress_ = std::move(address); }

  // 0 for the item itself; otherwise by name, ignoring case and diacritics.
  int compare(const MTPlaceSelectorItemDO& other) const;

 private:
  Text identifier_, name_, locality_, region_, postcode_, neighborhood_, street_;
  Text formattedAddress_;
};
