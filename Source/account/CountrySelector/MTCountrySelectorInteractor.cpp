/*
 * Turns the store's countries into rows for the presenter. The list and the current country go
 * through the same conversion, so the presenter can match one against the other by identifier.
 */
#include "Source/account/CountrySelector/MTCountrySelectorInteractor.h"

#include "Source/backend/model/KVCountry.h"

MTCountrySelectorDO MTCountrySelectorInteractor::mt_displayObject(const KVCountry& country) {
  // A country without an identifier still becomes a row, with an empty identifier.
  return MTCountrySelectorDO::initCountryWithIdentifier(country.identifier().value_or(""), country.title(),
                                                        country.supportEmail());
}

std::vector<MTCountrySelectorDO> MTCountrySelectorInteractor::countries() {
  std::vector<MTCountrySelectorDO> out;
  auto manager = dataManager();
  if (!manager) return out;
  for (const auto& country : manager->countries()) {
    if (country) out.push_back(mt_displayObject(*country));
  }
  return out;
}

std::optional<MTCountrySelectorDO> MTCountrySelectorInteractor::currentCountry() {
  auto manager = dataManager();
  // Without a data manager this ends like a missing country, with no row.
  auto country = manager ? manager->appCountry() : nullptr;
  if (!country) return std::nullopt;
  return mt_displayObject(*country);
}
