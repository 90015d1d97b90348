#pragma once

#include <optional>
#include <string>

// What this run has heard of each back end's clock: the Date of its answers, with when their
// requests left. The back end's clock runs on while this machine sleeps, so its time now is
// reckoned on this run's clock that counts the sleep; the monotonic reading (the one the record's
// times are on) orders requests against those times. Main thread; this run only, nothing is kept.
class KVBackEndClock {
 public:
  // Seconds since 2001 on a back end's clock, as an answer's Date gives them.
  using BackEndTime = double;

  // A moment of this run, on both its clocks.
  struct Moment {
    double uptime = 0;  // the run loop's monotonic clock: stops while the machine sleeps
    double counted = 0;  // the clock that counts the sleep
    static Moment now();
  };

  // Posted (main thread) after an answer with a Date was heard; the object is the base URL.
  static constexpr const char* kDidHearNotification = "KVBackEndClockDidHearNotification";
  // A Date is whole seconds: the back end's time was within the second after it.
  static constexpr double kDateGranularitySeconds = 1;

  // An answer of the back end at `baseURL` dated `date`, to a request that left at `sentAt`
  // (Moment::now() as it left); it came now.
  static void heard(const std::string& baseURL, BackEndTime date, Moment sentAt);
  // The latest the back end's clock can read now: the largest Date + its second + the time since
  // that request left, a sleep counted. None before a Date is heard from it.
  static std::optional<BackEndTime> latestNow(const std::string& baseURL);
  // The earliest it can read now by its newest answer: that Date + the time since the answer came,
  // a sleep counted (the Date was written before it left). None before a Date is heard.
  static std::optional<BackEndTime> earliestNow(const std::string& baseURL);
  // The earliest Date of an answer to a request that left at or after `since` (uptime); none yet.
  static std::optional<BackEndTime> dateOfRequestSentSince(const std::string& baseURL, double since);
  // Forgets everything (tests; a run starts with nothing heard).
  static void reset();
};
