#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/Collator.h"
#include "platform/foundation/Locale.h"

namespace kv_array_detail {

// The text of an optional or plain string, or nothing.
inline std::optional<std::string> textOf(const std::string& text) { return text; }
inline std::optional<std::string> textOf(const std::optional<std::string>& text) { return text; }

template <typename T>
decltype(auto) deref(const T& element) {
  if constexpr (requires { *element; element.get(); }) return *element;  // smart pointers
  else return (element);
}

template <typename T>
bool isNull(const T& element) {
  if constexpr (requires { element == nullptr; }) return element == nullptr;
  else return false;
}

// Sorts by a text, ignoring case and accents, without locale (root collation); elements
// without text (or null elements) go last; equal texts keep their order.
template <typename T, typename TextFn>
std::vector<T> sortedByText(const std::vector<T>& elements, TextFn text) {
  const foundation::Collator collator(foundation::Locale::root(), foundation::Collator::Strength::Primary);
  std::vector<std::pair<std::optional<std::string>, T>> keyed;
  keyed.reserve(elements.size());
  for (const auto& element : elements)
    keyed.emplace_back(isNull(element) ? std::nullopt : textOf(text(deref(element))), element);
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    if (!a.first || !b.first) return a.first.has_value() && !b.first.has_value();
    return collator.compare(*a.first, *b.first) < 0;
  });
  std::vector<T> sorted;
  sorted.reserve(keyed.size());
  for (auto& entry : keyed) sorted.push_back(std::move(entry.second));
  return sorted;
}

}  // namespace kv_array_detail

// Alphabetical sorts that ignore case and accents. The receiver is left unchanged.
class NSArraySort {
 public:
  // Merchants by `name()`.
  template <typename T>
  static std::vector<T> sortedMerchantArrayDiacritic(const std::vector<T>& merchants) {
    return kv_array_detail::sortedByText(merchants, [](const auto& m) { return m.name(); });
  }
  // Countries by `localizedCountryName()`.
  template <typename T>
  static std::vector<T> sortedCountryArrayDiacritic(const std::vector<T>& countries) {
    return kv_array_detail::sortedByText(countries, [](const auto& c) { return c.localizedCountryName(); });
  }
};
