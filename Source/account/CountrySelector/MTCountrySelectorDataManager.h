#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/account/CountrySelector/MTCountrySelectorDataManagerInputProtocol.h"
#include "Source/shell/module/MTDataManager.h"

// The country selector's data manager: the countries of the store and the current country,
// guessed from the mobile carrier once per process when none is chosen. The guess is not stored.
class MTCountrySelectorDataManager : public MTAbstractDataManager, public MTCountrySelectorDataManagerInputProtocol {
 public:
  using CarrierCountryCode = std::function<std::optional<std::string>()>;

  std::vector<std::shared_ptr<KVCountry>> countries() override;
  std::shared_ptr<KVCountry> appCountry() override;

  // The ISO country code of the cellular provider, none without one (a desktop has none).
  // Tests put in a carrier.
  static void setCarrierCountryCode(CarrierCountryCode code);
  // The carrier's code as a catalogue identifier: "GB" is "UK"; "CA" is "CA_FR" when the first
  // preferred language, in upper case, is exactly "FR".
  static std::optional<std::string> mt_SIMCountryCode();
  // Lets the next appCountry guess again (tests).
  static void resetCarrierGuessForTesting();
};
