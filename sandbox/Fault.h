#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sandbox {

// A scripted misbehaviour for the next requests to a path, set up by a test.
struct Fault {
  enum class Kind {
    Status,             // answer `status` with `body` instead of the route
    Delay,              // wait `seconds` of real time, then answer as usual
    Drop,               // read the request, then close the connection without answering (after
                        // `seconds` of real time)
    Malformed,          // answer 200 with a body that is not JSON
    DropAfterHandling,  // let the route do its work (a redemption is made), then close unanswered
    Redirect,           // answer `status` (301, 302, 303, 307, 308) with "Location: <location>"
    DropKeptAlive,      // close a connection that carried an earlier request unanswered (its idle
                        // time ran out); a request on a new connection is answered as usual
    StatusAfterHandling,  // let the route do its work, then answer `status` with `body` (a gateway's
                          // 502/503/504 for a request the back end took)
    TrickleAfterHandling,  // let the route do its work, then send its answer a byte at a time,
                           // `seconds` of real time apart: `count` spaces (which JSON readers
                           // skip) before its body, so that a short answer trickles too
    Dated,  // answer as usual, with a "Date" `seconds` from the server's clock, or `body` as the
            // "Date" when it is not empty (one node of a back end whose clock runs apart, or a
            // wrong one); the times the route records keep the server's clock
    Held,   // wait until the test lets held requests go (Server::releaseHeld; a reset or stop lets
            // them go too), then answer as usual: an answer that comes exactly when the test says
    HeldThenDropped,  // held as Held, then the connection closes unanswered
    Undated,  // answer `status` with `body` instead of the route, with no "Date" field (a back end
              // or a gateway that dates nothing)
  };

  Kind kind = Kind::Status;
  int status = 0;
  std::string body;
  double seconds = 0;
  std::string location;
  unsigned long count = 0;
  // Held as Held first, then the fault applies: an answer that comes when the test says and
  // is what the fault makes it (a refusal, a lost answer after the route did its work).
  bool heldFirst = false;
  // When not empty, only a request whose query holds each of these name and value pairs
  // (decoded, in any order, among any others) takes the fault: other requests to the path (a
  // listing of another period) pass it by and leave it for the one meant.
  std::vector<std::pair<std::string, std::string>> query = {};

  Fault withQuery(std::vector<std::pair<std::string, std::string>> pairs) const {
    Fault matched = *this;
    matched.query = std::move(pairs);
    return matched;
  }

  static Fault withStatus(int status, std::string body = "{}") {
    return Fault{Kind::Status, status, std::move(body), 0, {}, 0};
  }
  static Fault undated(int status, std::string body = "{}") {
    return Fault{Kind::Undated, status, std::move(body), 0, {}, 0};
  }
  static Fault delay(double seconds) { return Fault{Kind::Delay, 0, {}, seconds, {}, 0}; }
  static Fault held() { return Fault{Kind::Held, 0, {}, 0, {}, 0}; }
  static Fault heldThenDropped() { return Fault{Kind::HeldThenDropped, 0, {}, 0, {}, 0}; }
  static Fault heldThen(Fault after) {
    after.heldFirst = true;
    return after;
  }
  static Fault drop(double afterSeconds = 0) { return Fault{Kind::Drop, 0, {}, afterSeconds, {}, 0}; }
  static Fault malformed() { return Fault{Kind::Malformed, 200, "{\"truncated\": [1, 2", 0, {}, 0}; }
  static Fault dropKeptAlive() { return Fault{Kind::DropKeptAlive, 0, {}, 0, {}, 0}; }
  static Fault dropAfterHandling() { return Fault{Kind::DropAfterHandling, 0, {}, 0, {}, 0}; }
  static Fault statusAfterHandling(int status, std::string body = "{}") {
    return Fault{Kind::StatusAfterHandling, status, std::move(body), 0, {}, 0};
  }
  static Fault trickleAfterHandling(double secondsApart, unsigned long spaces) {
    return Fault{Kind::TrickleAfterHandling, 0, {}, secondsApart, {}, spaces};
  }
  static Fault datedApart(double seconds) { return Fault{Kind::Dated, 0, {}, seconds, {}, 0}; }
  static Fault datedAs(std::string date) { return Fault{Kind::Dated, 0, std::move(date), 0, {}, 0}; }
  // `location` as sent: an absolute URL, or a path the client resolves against the request's.
  static Fault redirect(int status, std::string location) {
    return Fault{Kind::Redirect, status, {}, 0, std::move(location), 0};
  }
};

}  // namespace sandbox
