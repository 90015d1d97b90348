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

  // Appends the payload to the token's stream; answers its sequence number.
  std::uint64_t post(const std::string& token, foundation::Json payload);
  // The events after `after`, waiting up to `maxWait` for one; empty when none came, or when the
  // streams were reset or closed meanwhile.
  std::vector<Event> waitFor(const std::string& token, std::uint64_t after, std::chrono::milliseconds maxWait);
  // Everything posted to the token, oldest first.
  std::vector<Event> events(const std::string& token) const;
  // How many polls of the token are waiting now.
  int waiting(const std::string& token) const;

  // Forgets every stream and sends the waiting polls home empty.
  void reset();
  // As reset, and later polls answer at once (the server stops).
  void close();
  void open();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::vector<Event>> streams_;
  std::map<std::string, int> waiting_;
  std::uint64_t nextSequence_ = 1;
  std::uint64_t generation_ = 0;
  bool closed_ = false;
};

}  // namespace sandbox
