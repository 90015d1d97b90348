#pragma once

#include <functional>
#include <string>

// What the merchant did that has not reached the back end yet when the application ends (a
// booking reply still waiting for its delay). A feature registers a flush; at quit each flush
// sends what it still holds at once, and the quit runs the main loop until every flush says its
// answers are in, or the wait runs out. Main thread.
class KVQuitFlush {
 public:
  // Sends at once; answers a test that holds once every answer has come.
  using Flush = std::function<std::function<bool()>()>;

  // How long the quit waits for the answers: at most about a second, so that closing the window
  // still ends the application at once. A reply that is sent but not answered by then is left to
  // the back end; it is never sent again.
  static constexpr double kAnswerWaitSeconds = 1.0;

  // Runs once the quit stops waiting (`allIn`: every answer came): what is still out then ends
  // with the process.
  using Ended = std::function<void(bool allIn)>;

  // One flush per name; registering a name again replaces its flush (and its end).
  static void registerFlush(const std::string& name, Flush flush);
  static void registerFlush(const std::string& name, Flush flush, Ended ended);
  // Runs every flush, then waits (running the main loop) at most `timeoutSeconds` of real time.
  // True when every answer came.
  static bool flushAll(double timeoutSeconds = kAnswerWaitSeconds);
};
