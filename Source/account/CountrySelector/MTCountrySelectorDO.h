#pragma once

#include <compare>
#include <optional>
#include <string>

// One row of the country selector: a country of the catalogue and the name it shows.
class MTCountrySelectorDO {
 public:
  MTCountrySelectorDO() = default;
  MTCountrySelectorDO(std::string identifier, std::optional<std::string> name, std::optional<std::string> supportEmail);
  static MTCountrySelectorDO initCountryWithIdentifier(std::string identifier, std::optional<std::string> name,
                                                       std::optional<std::string> supportemail) {
    return MTCountrySelectorDO(std::move(identifier), std::move(name), std::move(supportemail));
  }

  // The key of the catalogue.
  const std::string& identifier() const { return identifier_; }
  // The country's title (the tail of its "country_" text key); none for a country without one.
  const std::optional<std::string>& name() const { return name_; }
  const std::optional<std::string>& supportEmail() const { return supportEmail_; }
  // What the row shows; filled by the presenter.
  const std::string& formattedName() const { return formattedName_; }
  void setFormattedName(std::string formattedName) { formattedName_ = std::move(formattedName); }

  // The same object is equal; nothing to compare with orders after the receiver; otherwise the
  // formatted names, without regard to case and accents.
  std::weak_ordering compare(const MTCountrySelectorDO* other) const;

 private:
  std::string identifier_;
  std::optional<std::string> name_;
  std::optional<std::string> supportEmail_;
  std::string formattedName_;
};
