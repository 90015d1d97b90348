/*
 * Turns the country map into stored countries, each linked to the server its entry names.
 * persistCountriesWithDictionary walks the map and has persistCountryWithIdentifier fill one
 * country per entry, unsaved, then saves once. The two getters work on the stored fields, one
 * building a localisation key, the other falling back to the identifier.
 */
#include "Source/backend/model/KVCountry.h"

#include "Source/backend/KVJSON.h"
#include "Source/backend/model/KVServer.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Json.h"

void KVCountry::persistCountriesWithDictionary(const foundation::Json& countryMap) {
  if (!countryMap.is_object()) return;
  for (auto it = countryMap.begin(); it != countryMap.end(); ++it) {
    persistCountryWithIdentifier(it.key(), it.value(), false);
  }
  // Saving after the loop also covers the server links, which are set after each country's own
  // persist call.
  persistContext();
}

void KVCountry::persistCountryWithIdentifier(const std::string& identifier,
                                             const foundation::Json& entry, bool save) {
  store::Dictionary values{
      {KVCountryAttributes::identifier(), identifier},
      {KVCountryAttributes::title(), NullIfNil(KVJSON::stringForKey(entry, "title"))},
      {KVCountryAttributes::supportEmail(), NullIfNil(KVJSON::stringForKey(entry, "support_email"))},
      {KVCountryAttributes::apiCountryCode(), NullIfNil(KVJSON::stringForKey(entry, "apiCountryCode"))},
      {KVCountryAttributes::defaultLanguage(), NullIfNil(KVJSON::stringForKey(entry, "default_lang"))},
      {KVCountryAttributes::faqLanguage(), NullIfNil(KVJSON::stringForKey(entry, "faq_lang"))},
      {KVCountryAttributes::disabledFeatures(), NullIfNil(KVJSON::arrayForKey(entry, "disabled_features"))},
  };
  // A key removed here counts as missing, and policy 0 clears the attribute of a missing key, so a
  // country read again drops what its entry no longer has.
  auto country = persistManagedObjectWithDictionary(
      store::Value(KVJSON::dictionaryRemovingEmptyEntries(values)), save, 0);
  if (!country) return;
  const auto serverIdentifier = KVJSON::stringForKey(entry, "server");
  // An entry that names no server sets the link to null, replacing an earlier one.
  country->setServer(serverIdentifier ? KVServer::fetchWithIdentifier(serverIdentifier) : nullptr);
}

std::string KVCountry::localizedCountryName() const {
  return KVLocalizedString("country_" + title().value_or(""));
}

std::optional<std::string> KVCountry::apiCountryCode() const {
  auto code = _KVCountry::apiCountryCode();
  return code ? code : identifier();
}
