#include "platform/net/JSONResponseSerializer.h"

#include <algorithm>
#include <cctype>

#include "platform/net/Errors.h"

namespace net {

JSONResponseSerializer::Decoded JSONResponseSerializer::decode(const Response& response,
                                                               const std::string& body) const {
  if (!isAcceptableStatus(response.statusCode())) return Decoded{std::nullopt, makeStatusError(response, body)};
  // A body of white space only is as good as none.
  const bool blank = std::all_of(body.begin(), body.end(),
                                 [](unsigned char c) { return std::isspace(c) != 0; });
  if (blank) return Decoded{};
  // The project's bounded reader: an answer nested too deep is refused here, before any walk
  // over it (copies, records, mappings) could exhaust the stack.
  auto object = foundation::parseJson(body);
  if (!object.ok()) {
    foundation::Json info = foundation::Json::object();
    if (!response.url().empty()) info[kErrorURLKey] = response.url();
    info[kErrorStatusKey] = response.statusCode();
    info[kErrorBodyKey] = foundation::Json::binary(std::vector<std::uint8_t>(body.begin(), body.end()));
    // The reader's reason ("JSON nested deeper than 512 levels", a syntax error) as the failure
    // reason.
    auto error = foundation::DomainError(
        kErrorDomain, kErrorCannotParseResponse,
        "The data couldn\u2019t be read because it isn\u2019t in the correct format.", object.error().message,
        nullptr, std::move(info));
    return Decoded{std::nullopt, std::move(error)};
  }
  return Decoded{std::move(*object), std::nullopt};
}

}  // namespace net
