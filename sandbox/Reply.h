#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"

namespace sandbox {

// What a route answers.
struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  // More than zero: the body goes out this many times over, in chunks, with no declared length
  // (an answer that seems never to end).
  std::uint64_t chunkedRepeats = 0;
  // With chunkedRepeats: seconds of real time before each chunk after the first (an answer that
  // trickles in, each chunk moving the transfer on).
  double chunkSeconds = 0;

  void json(int code, const foundation::Json& value) {
    status = code;
    body = value.dump();
    contentType = "application/json";
  }
  // An error answer in the back ends' shape: {"error": code, "message": message}.
  void error(int code, const std::string& errorCode, const std::string& message = {}) {
    foundation::Json value = {{"error", errorCode}};
    if (!message.empty()) value["message"] = message;
    json(code, value);
  }
  void empty(int code = 204) {
    status = code;
    body.clear();
  }
};

}  // namespace sandbox
