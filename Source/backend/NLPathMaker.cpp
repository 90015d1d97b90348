/*
 * Collects the parts of a request path and prints them as one text. The append and add methods
 * store raw values and return the maker for chaining; percent-encoding happens only at printing,
 * so a value encoded beforehand would be encoded twice. The first refusal is kept for the life of
 * the maker, and path() does not look at it: a caller has to ask isRefused() before using the
 * text.
 */
#include "Source/backend/NLPathMaker.h"

#include <vector>

#include "Source/backend/KVJSON.h"
#include "platform/net/PercentEncoding.h"

using foundation::Json;

NLPathMaker::NLPathMaker(const std::string& basePath) { setBasePath(basePath); }

std::shared_ptr<NLPathMaker> NLPathMaker::pathMakerWithBasePath(const std::string& basePath) {
  return std::make_shared<NLPathMaker>(basePath);
}

void NLPathMaker::setBasePath(const std::string& basePath) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t start = 0;
  std::size_t end = basePath.size();
  while (start < end && isBlank(basePath[start])) ++start;
  while (end > start && isBlank(basePath[end - 1])) --end;
  std::string trimmed = basePath.substr(start, end - start);
  // path() puts "/" before every component, so a slash left here would double it. Only one is
  // dropped: "/api/" becomes "/api", while "/api//" becomes "/api/".
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  basePath_ = std::move(trimmed);
}

void NLPathMaker::refuse(const std::string& why) {
  // The first reason stays; later ones do not replace it.
  if (!refusal_) refusal_ = why;
}

NLPathMaker& NLPathMaker::appendPathComponent(const std::optional<std::string>& component) {
  if (!component) return *this;
  if (component->empty()) {
    refuse("empty path component");
    return *this;
  }
  pathComponents_.push_back(*component);
  return *this;
}

NLPathMaker& NLPathMaker::appendRequiredPathComponent(const std::optional<std::string>& component,
                                                      const std::string& name) {
  if (!component || component->empty()) {
    refuse("missing " + name);
    return *this;
  }
  pathComponents_.push_back(*component);
  return *this;
}

NLPathMaker& NLPathMaker::appendPathSegments(std::string_view segments) {
  std::size_t start = 0;
  while (start <= segments.size()) {
    std::size_t end = segments.find('/', start);
    if (end == std::string_view::npos) end = segments.size();
    // Empty segments are skipped without a refusal: "a//b/" gives "a" and "b". Splitting is needed
    // because a "/" inside a single component would be printed as "%2F".
    if (end > start) pathComponents_.emplace_back(segments.substr(start, end - start));
    start = end + 1;
  }
  return *this;
}

NLPathMaker& NLPathMaker::addQueryParam(const std::optional<std::string>& key, const Json& value) {
  // A skipped value does not clear the key: one set earlier stays and is still printed.
  if (!key || value.is_null() || value.is_discarded()) return *this;
  queryParams_[*key] = value;
  return *this;
}

NLPathMaker& NLPathMaker::addQueryParam(const std::optional<std::string>& key,
                                        const std::optional<std::string>& value) {
  if (!value) return *this;
  return addQueryParam(key, Json(*value));
}

NLPathMaker& NLPathMaker::addQueryParamConditional(const std::optional<std::string>& key, const Json& value,
                                                   bool condition) {
  if (condition) addQueryParam(key, value);
  return *this;
}

std::optional<std::string> NLPathMaker::paramStringValue(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number() || value.is_boolean()) return KVJSON::stringValueOfNumber(value);
  return std::nullopt;
}

std::optional<std::string> NLPathMaker::stringParamForKey(const std::string& key, const Json& value) {
  if (value.is_array()) {
    std::string joined;
    for (const auto& element : value) {
      // Nested arrays flatten under the same key, and elements without a text form drop out: key
      // "id" with ["x", null, "a b"] gives "id=x&id=a%20b". An empty array gives the empty text.
      const auto entry = stringParamForKey(key, element);
      if (!entry || entry->empty()) continue;
      if (!joined.empty()) joined += '&';
      joined += *entry;
    }
    return joined;
  }
  const auto text = paramStringValue(value);
  if (!text) return std::nullopt;
  return net::percentEncodeUnreserved(key) + "=" + net::percentEncodeUnreserved(*text);
}

std::string NLPathMaker::path() const {
  std::string out = basePath_;
  if (!pathComponents_.empty()) {
    for (const auto& component : pathComponents_) {
      out += '/';
      out += net::percentEncodeUnreserved(component);
    }
  }
  // std::map keeps the keys in ascending byte order.
  std::string query;
  for (const auto& [key, value] : queryParams_) {
    const auto entry = stringParamForKey(key, value);
    // Skips objects and empty arrays, which would otherwise leave a stray "&". An empty string
    // value is still printed, as "key=".
    if (!entry || entry->empty()) continue;
    if (!query.empty()) query += '&';
    query += *entry;
  }
  if (!query.empty()) out += "?" + query;
  return out;
}
