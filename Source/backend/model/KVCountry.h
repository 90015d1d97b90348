#pragma once

#include <optional>
#include <string>

#include "Source/backend/model/generated/KVCountryAttributes.h"
#include "Source/backend/model/generated/KVCountryRelationships.h"
#include "Source/backend/model/generated/_KVCountry.h"
#include "platform/foundation/JsonFwd.h"

// A country the application serves, from the defaults file.
class KVCountry : public _KVCountry {
 public:
  // Every entry of "CountryMap" (the servers must be persisted first), then one save.
  static void persistCountriesWithDictionary(const foundation::Json& countryMap);
  // Persists one country (policy 0) and links it to the server its entry names.
  static void persistCountryWithIdentifier(const std::string& identifier,
                                           const foundation::Json& entry, bool save);

  // The localised text of "country_" followed by the title.
  std::string localizedCountryName() const;
  // The stored code, else the country identifier.
  std::optional<std::string> apiCountryCode() const;
};
