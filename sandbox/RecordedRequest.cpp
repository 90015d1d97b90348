/*
 * Looks up headers and query pairs by scanning them in stored order. The single-value lookups
 * return a copy of the first match, or nullopt when there is none, so an absent key differs from
 * an empty value; queryValues() and queryKeys() keep repeats.
 */
#include "sandbox/RecordedRequest.h"

#include "sandbox/Text.h"

namespace sandbox {

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> RecordedRequest::queryValue(std::string_view key) const {
  for (const auto& [name, value] : query) {
    if (name == key) return value;
  }
  return std::nullopt;
}

std::vector<std::string> RecordedRequest::queryValues(std::string_view key) const {
  std::vector<std::string> values;
  for (const auto& [name, value] : query) {
    if (name == key) values.push_back(value);
  }
  return values;
}

std::vector<std::string> RecordedRequest::queryKeys() const {
  std::vector<std::string> keys;
  for (const auto& entry : query) keys.push_back(entry.first);
  return keys;
}

}  // namespace sandbox
