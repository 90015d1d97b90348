#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/net/HeaderFields.h"

namespace net {

// The HTTP response of a request (status line and header fields; the body travels separately).
class Response {
 public:
  Response() = default;
  Response(std::string url, long statusCode, HeaderFields headers)
      : url_(std::move(url)), statusCode_(statusCode), headers_(std::move(headers)) {}

  const std::string& url() const { return url_; }
  long statusCode() const { return statusCode_; }
  const HeaderFields& headers() const { return headers_; }
  std::optional<std::string> headerValue(std::string_view name) const { return headers_.value(name); }
  // The "Date" field: the answering server's clock when it answered, in whole seconds; nothing
  // when it is missing or not an IMF-fixdate.
  std::optional<foundation::Date> date() const;

  // The standard reason phrase of a status code ("not found"), lower case as the platform prints it.
  static std::string localizedStringForStatusCode(long statusCode);

 private:
  std::string url_;
  long statusCode_ = 0;
  HeaderFields headers_;
};

}  // namespace net
