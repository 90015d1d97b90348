#pragma once

#include <optional>
#include <string>

#include "platform/foundation/DomainError.h"
#include "platform/foundation/Json.h"
#include "platform/net/Response.h"

namespace net {

// The JSON response reader. A status outside 200–299 is an error that carries the status, the
// body and the URL (see Errors.h); an empty body decodes to nothing; a body that is not JSON is
// an error.
class JSONResponseSerializer {
 public:
  struct Decoded {
    std::optional<foundation::Json> object;
    std::optional<foundation::DomainError> error;
  };

  Decoded decode(const Response& response, const std::string& body) const;
  static bool isAcceptableStatus(long statusCode) { return statusCode >= 200 && statusCode <= 299; }
};

}  // namespace net
