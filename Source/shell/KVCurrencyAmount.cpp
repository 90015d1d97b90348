/*
 * Turns money amounts into display text in two steps: a pattern is picked from a map of currency
 * patterns, then a number formatter applies it to the value. The map is read from a resource at
 * first use and kept, with the country provider, in one process-wide state behind a mutex. The
 * overload that takes a double asks the provider for the country and hands over to the integer
 * overload.
 */
#include "Source/shell/KVCurrencyAmount.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

namespace {

// The mutex guards both fields. An unset map means not loaded yet; an empty object means loaded
// with nothing usable.
struct State {
  std::mutex mutex;
  std::optional<foundation::Json> map;
  std::function<std::optional<std::string>()> countryProvider;
};

State& state() {
  static State s;
  return s;
}

// Each failure answers an empty object, which the caller keeps, so a failed load is not tried
// again for every amount.
foundation::Json loadMap() {
  const auto path = foundation::Bundle::main().pathForResource("UserDefaults", "plist");
  if (!path) {
    foundation::Log::warning("KVCurrencyAmount: no UserDefaults resource");
    return foundation::Json::object();
  }
  auto plist = foundation::PropertyList::load(*path);
  if (!plist) {
    foundation::Log::error("KVCurrencyAmount: ", plist.error().message);
    return foundation::Json::object();
  }
  if (!plist->is_object() || !plist->contains("CurrencyMap") || !(*plist)["CurrencyMap"].is_object())
    return foundation::Json::object();
  return (*plist)["CurrencyMap"];
}

// Loads under the lock, so two threads cannot both load, and answers a copy that can be searched
// after the lock is released.
foundation::Json currencyMap() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.map) s.map = loadMap();
  return *s.map;
}

std::optional<std::string> patternFor(const foundation::Json& map, const std::string& key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// `from` must not be empty. The search goes on behind the inserted text, so a replacement is never
// scanned again.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

void KVCurrencyAmount::initialize() { (void)currencyMap(); }

std::string KVCurrencyAmount::currencyFormatForCode(const std::string& code, const std::string& country) {
  const auto map = currencyMap();
  if (!country.empty())
    if (auto pattern = patternFor(map, code + "_" + country)) return *pattern;
  if (auto pattern = patternFor(map, code)) return *pattern;
  if (auto pattern = patternFor(map, "USD")) return *pattern;
  // The defaults file always has "USD"; without it amounts still read as money.
  return "\u00A4#,##0.00";
}

std::string KVCurrencyAmount::formattedCurrency(const std::string& code, const std::string& country,
                                                long long amount, bool trimZeros) {
  // For "USD", 1250 becomes 12.5 and 1200 becomes 12.0; only the second counts as whole and may
  // lose its decimals.
  const bool wholeUnits = code == "JPY";
  const double value = wholeUnits ? static_cast<double>(amount) : static_cast<double>(amount) / 100.0;
  std::string pattern = currencyFormatForCode(code, country);
  // Whole when the value's integer part times 100 gives the amount back (for yen: only 0).
  const bool whole = wholeUnits ? amount == 0 : amount % 100 == 0;
  if (trimZeros && whole)
    replaceAll(pattern, ".00", ".##");
  auto& formatter = currencyFormatter();
  formatter.setPositiveFormat(pattern);
  return formatter.string(value);
}

std::string KVCurrencyAmount::formattedCurrency(const std::string& code, double amount, bool trimZeros) {
  std::optional<std::string> country;
  {
    auto& s = state();
    // Copied out and called after the lock is released: the mutex is not recursive, so a provider
    // that came back into this class would otherwise block itself.
    std::function<std::optional<std::string>()> provider;
    {
      std::lock_guard lock(s.mutex);
      provider = s.countryProvider;
    }
    if (provider) country = provider();
  }
  constexpr double kLimit = 9.0e18;  // beyond it the integer value is not representable
  // The fraction is cut towards zero (1250.9 gives 1250); NaN and the infinities count as 0, since
  // they have no integer value to convert to.
  const long long cents =
      std::isfinite(amount) ? static_cast<long long>(std::clamp(amount, -kLimit, kLimit)) : 0;
  return formattedCurrency(code, country.value_or(std::string()), cents, trimZeros);
}

foundation::NumberFormatter& KVCurrencyAmount::currencyFormatter() {
  thread_local foundation::NumberFormatter formatter;
  return formatter;
}

void KVCurrencyAmount::setApplicationCountryProvider(std::function<std::optional<std::string>()> provider) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.countryProvider = std::move(provider);
}

// Only the map goes; the country provider stays installed.
void KVCurrencyAmount::resetForTesting() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.map.reset();
}
