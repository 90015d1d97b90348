#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/foundation/NumberFormatter.h"

// Money as display text: an amount in cents with its currency code, formatted with the pattern
// that the defaults file's "CurrencyMap" gives for the currency and country.
class KVCurrencyAmount {
 public:
  // Loads "CurrencyMap" of the "UserDefaults" resource unless a map is held already.
  static void initialize();

  // The map's "<code>_<country>", else "<code>", else "USD" (an empty country skips the first).
  static std::string currencyFormatForCode(const std::string& code, const std::string& country);

  // The amount (cents; whole yen for "JPY") in the currency's pattern. With `trimZeros`, a whole
  // amount shows no decimals (".00" of the pattern becomes ".##").
  static std::string formattedCurrency(const std::string& code, const std::string& country,
                                       long long amount, bool trimZeros);
  static std::string formattedCurrency(const std::string& code, const std::string& country,
                                       long long amount) {
    return formattedCurrency(code, country, amount, true);
  }

  // The same for the application's country (see setApplicationCountryProvider); `amount` is
  // taken by its integer value.
  static std::string formattedCurrency(const std::string& code, double amount, bool trimZeros);
  static std::string formattedCurrency(const std::string& code, double amount) {
    return formattedCurrency(code, amount, true);
  }

  // The shared formatter (device locale); its positive format is set for every amount.
  // Main thread only.
  static foundation::NumberFormatter& currencyFormatter();

  // Where the application's country comes from (the configuration manager installs it).
  // Without one, or when it answers nothing, amounts use the currency code alone.
  static void setApplicationCountryProvider(std::function<std::optional<std::string>()> provider);

  // Tests: forget the loaded map (the next use loads it again from the resources).
  static void resetForTesting();
};
