#pragma once

#include <memory>
#include <optional>
#include <string>

// One row of the merchant list: the merchant's identifier, name and permalink, and whether the
// row also shows the identifier (when two of the user's merchants share a name).
class MTMerchantSelectorItemDO {
 public:
  MTMerchantSelectorItemDO(std::optional<std::string> identifier, std::optional<std::string> name,
                           std::optional<std::string> permalink, bool shouldDisplayIdentifier);
  static std::shared_ptr<MTMerchantSelectorItemDO> merchantSelectorItemWithIdentifier(
      std::optional<std::string> identifier, std::optional<std::string> name, std::optional<std::string> permalink,
      bool shouldDisplayIdentifier);

  const std::optional<std::string>& identifier() const { return identifier_; }
  const std::optional<std::string>& name() const { return name_; }
  const std::optional<std::string>& permalink() const { return permalink_; }
  bool shouldDisplayIdentifier() const { return shouldDisplayIdentifier_; }
  // The shown text: the name (empty without one).
  std::string formattedName() const { return name_.value_or(""); }

  // By formatted name, ignoring case and diacritics: negative, 0 or positive.
  int compare(const MTMerchantSelectorItemDO& other) const;

 private:
  std::optional<std::string> identifier_;
  std::optional<std::string> name_;
  std::optional<std::string> permalink_;
  bool shouldDisplayIdentifier_ = false;
};
