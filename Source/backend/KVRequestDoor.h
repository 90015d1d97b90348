#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The one door by which requests leave for the marketplace's API hosts: every client's verb ends
// in KVAPIClient's send, which passes here. While a block holds the application (the required
// update or the country block, on screen, waiting for its turn, or kept from an earlier run)
// nothing goes out: a request asked meanwhile waits here unstarted, and goes once after the lift,
// in the order asked. At a quit it never leaves; what must outlive the run is kept by its sender
// (booking replies are on disk before they are sent). The status check has a session of its own
// and does not come this way; neither do the tracking upload, the log host and the push stream.
// Main thread.
class KVRequestDoor {
 public:
  // A block holds the application now.
  static bool isClosed();

  // Runs `start` now when the door is open (after what waits already), else when it opens.
  // `login`: the login the request was made for (KVTokenRenewal); when a logout has ended that
  // login by the time the door opens, `dropped` runs instead: it was never sent.
  static void pass(std::uint64_t login, std::function<void()> start, std::function<void()> dropped);

  // Lets what waits go, once, when no block holds any more: a lift, or a kept block forgotten.
  static void reopen();

  // Requests waiting at the door.
  static std::size_t heldCount();

  // Forgets what waits, sending nothing (tests).
  static void reset();
};
