/*
 * Keeps header fields in a vector and finds them by a linear search that ignores case. Both set
 * and add leave a single entry for the name they write, which is why value can stop at the first
 * match.
 */
#include "platform/net/HeaderFields.h"

#include <algorithm>
#include <cctype>

namespace net {

bool headerNamesEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: std::tolower is undefined for a negative char, which a byte above
           // 127 can be.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<std::string> HeaderFields::value(std::string_view name) const {
  for (const auto& field : fields_) {
    if (headerNamesEqual(field.first, name)) return field.second;
  }
  return std::nullopt;
}

void HeaderFields::set(std::string_view name, std::string value) {
  auto it = std::find_if(fields_.begin(), fields_.end(),
                         [&](const Field& field) { return headerNamesEqual(field.first, name); });
  if (it == fields_.end()) {
    fields_.emplace_back(std::string(name), std::move(value));
    return;
  }
  // Only the value changes: setting "accept" over "Accept" keeps the old place and spelling.
  it->second = std::move(value);
  // Only one entry per name stays, where the first one was.
  fields_.erase(std::remove_if(std::next(it), fields_.end(),
                               [&](const Field& field) { return headerNamesEqual(field.first, name); }),
                fields_.end());
}

// An empty existing value still counts as present, so adding "b" to it gives ",b".
void HeaderFields::add(std::string_view name, std::string_view value) {
  auto existing = this->value(name);
  if (!existing) {
    set(name, std::string(value));
  } else {
    set(name, *existing + "," + std::string(value));
  }
}

void HeaderFields::remove(std::string_view name) {
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(),
                               [&](const Field& field) { return headerNamesEqual(field.first, name); }),
                fields_.end());
}

}  // namespace net
