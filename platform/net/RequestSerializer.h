#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/foundation/Result.h"
#include "platform/net/HeaderFields.h"
#include "platform/net/Request.h"

namespace net {

// The plain request writer: holds the default header fields that every request it builds carries,
// and writes parameters form-encoded ("application/x-www-form-urlencoded"): into the query of a
// GET, HEAD or DELETE, into the body otherwise. Without parameters nothing is written.
class RequestSerializer {
 public:
  virtual ~RequestSerializer() = default;

  const HeaderFields& defaultHeaders() const { return headers_; }
  std::optional<std::string> defaultHeaderValue(std::string_view name) const { return headers_.value(name); }
  // Nothing removes the field.
  void setDefaultHeader(std::string_view name, std::optional<std::string> value);
  void clearDefaultHeader(std::string_view name) { headers_.remove(name); }

  // A request for `method` and the absolute `url`, with the default headers, parameters written.
  foundation::Result<Request> request(const std::string& method, const std::string& url,
                                      const std::optional<foundation::Json>& parameters) const;
  // Writes parameters into `request`; default headers that the request lacks are added.
  virtual foundation::Result<Request> serialize(Request request,
                                                const std::optional<foundation::Json>& parameters) const;

  // Form encoding of a dictionary: keys in ascending order, nested dictionaries as "key[sub]",
  // arrays as "key[]" repeated, booleans "1"/"0", null as the bare key; all percent-encoded.
  static std::string formEncode(const foundation::Json& parameters);

 protected:
  static bool writesIntoQuery(const std::string& method);
  void addDefaultHeaders(Request& request) const;

 private:
  HeaderFields headers_;
};

// The JSON request writer: parameters become the compact JSON body ("application/json").
class JSONRequestSerializer : public RequestSerializer {
 public:
  foundation::Result<Request> serialize(Request request,
                                        const std::optional<foundation::Json>& parameters) const override;
};

}  // namespace net
