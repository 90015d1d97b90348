/*
 * Holds a country's identifier, name and support e-mail, which the factory fills and which have no
 * setters, next to a display name that is set later. A missing value is nullopt, not empty text.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

// The application country as the login screens see it; the presenter fills the formatted name.
class MTLoginCountryDO {
 public:
  static std::shared_ptr<MTLoginCountryDO> loginCountryWithIdentifier(std::optional<std::string> identifier,
                                                                      std::optional<std::string> name,
                                                                      std::optional<std::string> supportEmail);

  const std::optional<std::string>& identifier() const { return identifier_; }
  const std::optional<std::string>& name() const { return name_; }
  const std::optional<std::string>& supportEmail() const { return supportEmail_; }
  const std::string& formattedName() const { return formattedName_; }
  void setFormattedName(std::string name) { formattedName_ = std::move(name); }

 private:
  std::optional<std::string> identifier_;
  std::optional<std::string> name_;
  std::optional<std::string> supportEmail_;
  // Plain text, not optional: a reader cannot tell a name never set from one set to empty.
  std::string formattedName_;
};
