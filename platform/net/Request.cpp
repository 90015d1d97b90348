/*
 * Sets or removes a header field, depending on whether a value is given.
 */
#include "platform/net/Request.h"

namespace net {

void Request::setHeader(std::string_view name, std::optional<std::string> value) {
  if (value) {
    headers_.set(name, std::move(*value));
  } else {
    headers_.remove(name);
  }
}

}  // namespace net
