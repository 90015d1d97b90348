#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The one door by which requests leave for the marketplace's API hosts: every client's verb ends
// in KVAPIClient's send, which passes here. While a block holds the application (the required
// update or the country block, on screen, waiting for its turn, kept from an earlier run, or
// decided for the login of now before its alert is up) nothing goes out: a request asked
// meanwhile waits here unstarted, and goes once when no block holds any more, however the block
// went, in the order asked; one whose login has ended by then goes nowhere. At a quit it never
// leaves; what must outlive the run is kept by its sender (booking replies are on disk before
// they are sent).
// The status check has a session of its own and does not come this way; neither do the tracking
// upload, the log host and the push stream.
//
// The door keeps a clock of the time it was open. A caller that bounds its own requests in time
// (an action's outcome check, a second press waiting for the first) counts on it, so that a
// request held here spends none of its caller's time while it waits. Main thread.
class KVRequestDoor {
 public:
  // A request that goes whichever login holds when the door opens: it carries the login and the
  // device it was made for (a sign-out's withdrawal of the push registration).
  static constexpr std::uint64_t kAnyLogin = 0;

  // A block holds the application now. The door opens by itself once none does: asking never
  // opens it.
  static bool isClosed();

  // Runs `start` now when the door is open (after what waits already), else when it opens.
  // `login`: the login the request was made for (KVTokenRenewal); when a logout has ended that
  // login by the time the door opens, `dropped` runs instead: it was never sent.
  static void pass(std::uint64_t login, std::function<void()> start, std::function<void()> dropped);

  // A block may have come or gone (shown, lifted, answered by its button, kept or forgotten in
  // the settings): the door follows at once. Opening, it lets what waits go, once.
  static void blockChanged();
  // Something a block stands on changed where nobody speaks for the block (the key window, the
  // settings, the blocks forgotten): the door follows at the next turn of the loop. The door
  // watches the settings itself; the block watches its windows.
  static void blockMayHaveChanged();

  // Seconds of the run loop's monotonic clock during which the door was open.
  static double openSeconds();

  // A deadline on the door's clock: `work` runs once `seconds` have passed with the door open.
  class Deadline {
   public:
    Deadline() = default;
    void cancel();
    bool isPending() const;

    struct State;

   private:
    friend class KVRequestDoor;
    explicit Deadline(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };
  static Deadline after(double seconds, std::function<void()> work);

  // Requests waiting at the door.
  static std::size_t heldCount();

  // Forgets what waits and its clock, sending nothing (tests).
  static void reset();
};
