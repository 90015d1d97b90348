/*
 * Supplies the country list and the app's current country. The configured country comes first;
 * without one, a code from the carrier source is mapped to a catalogue key, at most once. The
 * source and the flag for that guess are shared by the whole process.
 */
#include "Source/account/CountrySelector/MTCountrySelectorDataManager.h"

#include <algorithm>
#include <cctype>

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/shell/KVConfigurationManager.h"
#include "platform/foundation/Locale.h"

namespace {

struct CarrierState {
  MTCountrySelectorDataManager::CarrierCountryCode code;
  bool guessed = false;
};

CarrierState& carrier() {
  static CarrierState state;
  return state;
}

}  // namespace

std::vector<std::shared_ptr<KVCountry>> MTCountrySelectorDataManager::countries() { return KVCountry::findAll(); }

std::shared_ptr<KVCountry> MTCountrySelectorDataManager::appCountry() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto country = configuration ? configuration->appCountry() : nullptr;
  auto& state = carrier();
  if (!state.guessed) {
    // Set before the lookup and even when a country is configured, so only the first call can
    // guess; a failed guess is not repeated.
    state.guessed = true;
    if (!country) {
      if (const auto code = mt_SIMCountryCode()) country = KVCountry::fetchWithIdentifier(*code);
    }
  }
  return country;
}

void MTCountrySelectorDataManager::setCarrierCountryCode(CarrierCountryCode code) { carrier().code = std::move(code); }

std::optional<std::string> MTCountrySelectorDataManager::mt_SIMCountryCode() {
  const auto& source = carrier().code;
  auto code = source ? source() : std::nullopt;
  if (!code) return std::nullopt;
  // Maps carrier codes to catalogue keys: "GB" becomes "UK", "CA" with first language "fr" becomes
  // "CA_FR", and "DE" stays "DE".
  if (*code == "GB") return std::string("UK");
  if (*code == "CA") {
    std::string language = foundation::Locale::preferredLanguages().front();
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (language == "FR") return std::string("CA_FR");
  }
  return code;
}

void MTCountrySelectorDataManager::resetCarrierGuessForTesting() { carrier().guessed = false; }
