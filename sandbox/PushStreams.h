#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace sandbox {

// The stand-in of the phone's push service: one stream of payloads per device token. The device
// long-polls its stream for the events after the last one it has seen; a posted payload wakes
// the waiting poll at once. Thread-safe (the server's workers wait here).
class PushStreams {
 public:
  struct Event {
    std::uint64_t sequence = 0;
    foundation::Json payload;
  };

  // The largest sequence number handed out: what a JSON reader's double still counts exactly.
  // The numbering starts again from 1 after it.
  static constexpr std::uint64_t kLargestSequence = std::uint64_t{1} << 53;

  // Appends the payload to the token's stream; answers its sequence number.
  std::uint64_t post(const std::string& token, foundation::Json payload);
  // The events after the one numbered `after` (the last the device saw), waiting up to `maxWait`
  // for one; empty when none came, or when the streams were reset or closed meanwhile. A number
  // this host has not handed out since it (re)started numbering comes from before: every event
  // of the stream is new to that device.
  std::vector<Event> waitFor(const std::string& token, std::uint64_t after, std::chrono::milliseconds maxWait);
  // Everything posted to the token, oldest first.
  std::vector<Event> events(const std::string& token) const;
  // How many polls of the token are waiting now.
  int waiting(const std::string& token) const;

  // Forgets every stream and sends the waiting polls home empty.
  void reset();
  // As a push host that restarts: forgets every stream, sends the waiting polls home empty, and
  // numbers the next event `first`.
  void restartNumbering(std::uint64_t first = 1);
  // As reset, and later polls answer at once (the server stops).
  void close();
  void open();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::vector<Event>> streams_;
  std::map<std::string, int> waiting_;
  std::uint64_t nextSequence_ = 1;
  // The first number handed out since the numbering (re)started.
  std::uint64_t firstSequence_ = 1;
  std::uint64_t generation_ = 0;
  bool closed_ = false;
};

}  // namespace sandbox
