/*
 * Builds requests from a method, a URL and optional JSON parameters. The request method makes a
 * bare Request and hands it to the virtual serialize, so a subclass decides how parameters are
 * written. Missing default headers are filled in first, then the parameters go into the query or
 * the body. The JSON writer leaves query methods and calls without parameters to the base class.
 */
#include "platform/net/RequestSerializer.h"

#include <algorithm>
#include <vector>

#include "platform/net/PercentEncoding.h"

namespace net {

using foundation::Json;
using foundation::Result;

namespace {

std::string scalarText(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string: return value.get<std::string>();
    case Json::value_t::boolean: return value.get<bool>() ? "1" : "0";
    case Json::value_t::number_integer: return std::to_string(value.get<long long>());
    case Json::value_t::number_unsigned: return std::to_string(value.get<unsigned long long>());
    case Json::value_t::number_float: return value.dump();
    default: return {};
  }
}

// Flattens a nested value into pairs, building the key on the way down: {"a":{"c":[1,2],"b":null}}
// gives a[b], a[c][]=1 and a[c][]=2, with the brackets then percent-encoded. Keys are passed on
// raw and encoded only at the leaf, or they would be encoded twice. Empty arrays and dictionaries
// add nothing.
void appendPairs(const std::string& key, const Json& value, std::vector<std::string>& out) {
  if (value.is_object()) {
    std::vector<std::string> keys;
    for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    for (const auto& sub : keys) appendPairs(key.empty() ? sub : key + "[" + sub + "]", value[sub], out);
  } else if (value.is_array()) {
    for (const auto& item : value) appendPairs(key + "[]", item, out);
  } else if (value.is_null()) {
    out.push_back(percentEncodeUnreserved(key));
  } else {
    out.push_back(percentEncodeUnreserved(key) + "=" + percentEncodeUnreserved(scalarText(value)));
  }
}

}  // namespace

void RequestSerializer::setDefaultHeader(std::string_view name, std::optional<std::string> value) {
  if (value) {
    headers_.set(name, std::move(*value));
  } else {
    headers_.remove(name);
  }
}

Result<Request> RequestSerializer::request(const std::string& method, const std::string& url,
                                           const std::optional<Json>& parameters) const {
  Request request(url, method);
  return serialize(std::move(request), parameters);
}

bool RequestSerializer::writesIntoQuery(const std::string& method) {
  // The comparison is case-sensitive: "get" would have its parameters written into the body.
  return method == "GET" || method == "HEAD" || method == "DELETE";
}

void RequestSerializer::addDefaultHeaders(Request& request) const {
  for (const auto& [name, value] : headers_.fields()) {
    // A field the request already has wins over the default, even when its value is empty.
    if (!request.headerValue(name)) request.setHeader(name, value);
  }
}

std::string RequestSerializer::formEncode(const Json& parameters) {
  std::vector<std::string> pairs;
  appendPairs("", parameters, pairs);
  std::string out;
  for (const auto& pair : pairs) {
    if (!out.empty()) out += '&';
    out += pair;
  }
  return out;
}

Result<Request> RequestSerializer::serialize(Request request, const std::optional<Json>& parameters) const {
  addDefaultHeaders(request);
  if (!parameters) return request;
  if (!parameters->is_object()) return foundation::Error{"form parameters must be a dictionary"};
  const std::string query = formEncode(*parameters);
  if (writesIntoQuery(request.method())) {
    // An empty dictionary leaves the URL untouched, without a trailing "?".
    if (!query.empty()) {
      const bool hasQuery = request.url().find('?') != std::string::npos;
      request.setURL(request.url() + (hasQuery ? "&" : "?") + query);
    }
    return request;
  }
  // Default headers are already in place here, so a default Content-Type takes precedence over
  // this fallback.
  if (!request.headerValue("Content-Type")) {
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
  }
  // An empty dictionary still sets an empty body, whereas absent parameters leave the body as it
  // was.
  request.setBody(query);
  return request;
}

Result<Request> JSONRequestSerializer::serialize(Request request, const std::optional<Json>& parameters) const {
  if (!parameters || writesIntoQuery(request.method())) {
    return RequestSerializer::serialize(std::move(request), parameters);
  }
  addDefaultHeaders(request);
  // The check comes before compactJson, so unsuitable parameters come back as an error instead of
  // a request.
  if (!foundation::isValidJsonBody(*parameters)) return foundation::Error{"parameters are not a valid JSON object"};
  if (!request.headerValue("Content-Type")) request.setHeader("Content-Type", "application/json");
  request.setBody(foundation::compactJson(*parameters));
  return request;
}

}  // namespace net
