#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace foundation {

// Seconds since 2001-01-01 00:00:00 UTC, the reference date the application stores times in.
using TimeInterval = double;

// Seconds between 1970-01-01 and 2001-01-01.
inline constexpr TimeInterval kReferenceDateOffset = 978307200.0;

class RunLoop;

// Cancels delayed work that has not run yet. Copies share the same work.
class WorkHandle {
 public:
  WorkHandle() = default;
  void cancel();
  bool isCancelled() const;
  bool isPending() const;

 private:
  friend class RunLoop;
  struct State;
  explicit WorkHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// A one-shot or repeating timer on the main run loop. It keeps its block alive until invalidated.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  void invalidate();
  bool isValid() const;
  TimeInterval interval() const { return interval_; }
  bool repeats() const { return repeats_; }
  // Fires now (as the platform's fire does) without changing the schedule.
  void fire();

 private:
  friend class RunLoop;
  Timer(TimeInterval interval, bool repeats, std::function<void(Timer&)> block)
      : interval_(interval), repeats_(repeats), block_(std::move(block)) {}
  TimeInterval interval_;
  bool repeats_;
  std::function<void(Timer&)> block_;
  bool valid_ = true;
  std::uint64_t generation_ = 0;
};

// The main run loop: the main queue, delayed work, timers and the one clock that every delay,
// timer, animation and "now" reads. Tests switch the clock to manual and advance it.
class RunLoop {
 public:
  static RunLoop& main();

  // Makes the calling thread the main thread (tests and main() call this first).
  void adoptCurrentThreadAsMain();
  bool isMainThread() const;

  // Thread-safe. Runs on a later pass of the loop, never inside the call.
  void post(std::function<void()> work);
  // Runs on the main loop after `delay` seconds of the loop's clock.
  WorkHandle postAfter(TimeInterval delay, std::function<void()> work);
  // Schedules a timer whose first firing is `interval` seconds from now.
  std::shared_ptr<Timer> scheduleTimer(TimeInterval interval, bool repeats,
                                       std::function<void(Timer&)> block);

  // Wall-clock now, seconds since the reference date (2001-01-01 UTC).
  TimeInterval now() const;
  // Seconds since 1970-01-01 UTC.
  double unixNow() const { return now() + kReferenceDateOffset; }
  // Monotonic milliseconds, for measuring durations.
  std::int64_t monotonicMillis() const;

  // Manual clock: time stands still until advance() moves it.
  void useManualClock(TimeInterval start = 788918400.0 /* 2026-01-01 00:00:00 UTC */);
  void useSystemClock();
  bool isManualClock() const;
  // Manual clock only: moves time forward, running due work in deadline order, and the
  // posted work that each step makes ready.
  void advance(TimeInterval seconds);

  // Runs posted work and due timers until nothing more is ready now.
  void drain();
  // Runs the loop until `done` holds or `timeoutSeconds` of real time pass (tests that wait on
  // real I/O, such as requests to the local sandbox). Answers whether `done` held.
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 10.0);
  // Runs until stop().
  void run();
  void stop();

  // Drops all queued work and timers and returns to the system clock (between tests).
  void reset();

  std::size_t pendingDelayedCount() const;

 private:
  RunLoop() = default;
  struct Delayed {
    TimeInterval deadline;
    std::uint64_t seq;
    std::function<void()> work;
    std::shared_ptr<WorkHandle::State> handle;
  };
  bool runPostedOnce();
  bool runOneDue(TimeInterval upTo);
  std::optional<TimeInterval> nextDeadline() const;
  void scheduleTimerFire(const std::shared_ptr<Timer>& timer);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> posted_;
  std::vector<Delayed> delayed_;  // kept as a heap ordered by (deadline, seq)
  std::uint64_t seq_ = 0;
  std::thread::id mainThread_ = std::this_thread::get_id();
  bool manual_ = false;
  TimeInterval manualNow_ = 0;
  bool stopRequested_ = false;
};

}  // namespace foundation
