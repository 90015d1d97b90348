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
  foundation::Json object = foundation::Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (object.is_discarded()) {
    auto error = makeError(kErrorCannotParseResponse, "The data couldn\u2019t be read because it isn\u2019t in the correct format.",
                           response.url());
    foundation::Json info = error.userInfo();
    info[kErrorStatusKey] = response.statusCode();
    info[kErrorBodyKey] = foundation::Json::binary(std::vector<std::uint8_t>(body.begin(), body.end()));
    error.setUserInfo(std::move(info));
    return Decoded{std::nullopt, std::move(error)};
  }
  return Decoded{std::move(object), std::nullopt};
}

}  // namespace net
