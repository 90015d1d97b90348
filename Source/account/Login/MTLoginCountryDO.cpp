/*
 * Builds a login country by moving the three optional values in as given, without checking them;
 * the formatted name stays empty until setFormattedName is called.
 */
#include "Source/account/Login/MTLoginCountryDO.h"

std::shared_ptr<MTLoginCountryDO> MTLoginCountryDO::loginCountryWithIdentifier(std::optional<std::string> identifier,
                                                                            std::optional<std::string> name,
                                                                            std::optional<std::string> supportEmail) {
  auto country = std::make_shared<MTLoginCountryDO>();
  country->identifier_ = std::move(identifier);
  country->name_ = std::move(name);
  country->supportEmail_ = std::move(supportEmail);
  return country;
}
