#pragma once

#include <string>

namespace sandbox {

// A scripted misbehaviour for the next requests to a path, set up by a test.
struct Fault {
  enum class Kind {
    Status,     // answer `status` with `body` instead of the route
    Delay,      // wait `seconds` of real time, then answer as usual
    Drop,       // close the connection without answering
    Malformed,  // answer 200 with a body that is not JSON
  };

  Kind kind = Kind::Status;
  int status = 0;
  std::string body;
  double seconds = 0;

  static Fault withStatus(int status, std::string body = "{}") {
    return Fault{Kind::Status, status, std::move(body), 0};
  }
  static Fault delay(double seconds) { return Fault{Kind::Delay, 0, {}, seconds}; }
  static Fault drop() { return Fault{Kind::Drop, 0, {}, 0}; }
  static Fault malformed() { return Fault{Kind::Malformed, 200, "{\"truncated\": [1, 2", 0}; }
};

}  // namespace sandbox
