#pragma once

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

// Modes the loop runs in. Work and timers name the modes they may run in; while a scroll is
// tracked the loop is in `Tracking`, and work scheduled for `Default` only waits until it ends.
enum class RunLoopMode : unsigned { Default = 1u, Tracking = 2u };
using RunLoopModes = unsigned;
inline constexpr RunLoopModes kDefaultModeOnly = static_cast<unsigned>(RunLoopMode::Default);
inline constexpr RunLoopModes kCommonModes =
    static_cast<unsigned>(RunLoopMode::Default) | static_cast<unsigned>(RunLoopMode::Tracking);

// A file descriptor the loop watches (a socket, the display connection). Poll event bits.
using EventSourceId = std::uint64_t;

// The main run loop: the main queue, delayed work, timers and three clocks: a monotonic one that
// every delay, timer, deadline and measured interval reads (uptime), one that also counts the
// machine's sleep (uptimeCountingSleep), and the wall clock for dates (now). A step of the wall
// clock (NTP, a resume) moves no timer. Tests switch them to a manual clock and advance it;
// stepWallClock moves the wall clock alone, machineSleeps the wall and the sleep-counting ones.
// The loop waits in poll(2) on its own wake-up descriptor and on every registered source, so
// sockets, the window's display connection and work posted from other threads all end one wait.
class RunLoop {
 public:
  static RunLoop& main();

  // Makes the calling thread the main thread (tests and main() call this first).
  void adoptCurrentThreadAsMain();
  bool isMainThread() const;

  // Thread-safe. Runs on a later pass of the loop, never inside the call.
  void post(std::function<void()> work);
  // Runs on the main loop after `delay` seconds of the monotonic clock, in the given modes.
  WorkHandle postAfter(TimeInterval delay, std::function<void()> work,
                       RunLoopModes modes = kCommonModes);
  // Schedules a timer whose first firing is `interval` seconds from now. Timers run in the
  // default mode unless told otherwise, so they pause while a scroll is tracked.
  std::shared_ptr<Timer> scheduleTimer(TimeInterval interval, bool repeats,
                                       std::function<void(Timer&)> block,
                                       RunLoopModes modes = kDefaultModeOnly);

  // The mode the loop runs in now. Leaving a mode lets the work that waited for it run.
  RunLoopMode mode() const;
  void setMode(RunLoopMode mode);

  // Main thread only. `callback` runs on the loop with the poll bits that were seen.
  EventSourceId addEventSource(int fd, short events, std::function<void(short revents)> callback);
  void updateEventSource(EventSourceId id, short events);
  void removeEventSource(EventSourceId id);

  // Called (from any thread) whenever work is posted, so that a wait the loop does not own
  // (a window toolkit's own event wait) can end. The loop's own wait is woken regardless.
  void setWakeHook(std::function<void()> hook);
  // The deadline of the earliest due work runnable in the current mode, in uptime() seconds.
  std::optional<TimeInterval> nextDeadline() const;
  // Seconds from now until that deadline (0 when work is ready now), or none.
  std::optional<double> secondsUntilNextDeadline() const;
  // How many times the loop has waited for its sources. Work done while it stays the same is one
  // pass (the sources' callbacks, then the posted work they made ready): a source that does
  // costly work in pieces can bound what it does in one pass by it. Main thread only.
  std::uint64_t passCount() const { return passes_; }
  // Runs what is ready, waits at most `maxWaitSeconds` for a source, posted work or the next
  // deadline, then runs what became ready. The building block of run() and runUntil().
  void runOnce(double maxWaitSeconds);

  // Wall-clock now, seconds since the reference date (2001-01-01 UTC): for dates shown, sent and
  // stored, never for an interval.
  TimeInterval now() const;
  // Seconds since 1970-01-01 UTC.
  double unixNow() const { return now() + kReferenceDateOffset; }
  // Monotonic seconds, for deadlines and measured intervals: only differences mean anything.
  TimeInterval uptime() const;
  // The same, in milliseconds.
  std::int64_t monotonicMillis() const;
  // Seconds that run on while the machine sleeps (a suspend stops uptime, not this), for an
  // interval that must hold across a sleep; only differences mean anything, and never with
  // uptime's. Where the system has no such clock, uptime's, said once in the log.
  TimeInterval uptimeCountingSleep() const;

  // Manual clock: time stands still until advance() moves it. The wall and monotonic clocks read
  // `start` at first, the sleep-counting one kManualSleptSinceBoot more.
  void useManualClock(TimeInterval start = 788918400.0 /* 2026-01-01 00:00:00 UTC */);
  static constexpr TimeInterval kManualSleptSinceBoot = 3 * 86400.0 + 1234.5;
  // Manual clock only: the wall clock jumps by `seconds` (either way) and nothing runs; the
  // monotonic clock and every deadline stay (an NTP correction, a resume as the wall sees it).
  void stepWallClock(TimeInterval seconds);
  // Manual clock only: the machine sleeps `seconds` and wakes. The wall clock and the
  // sleep-counting one go on by them; the monotonic clock and every deadline stay, and nothing runs.
  void machineSleeps(TimeInterval seconds);
  // Manual clock only: every clock goes on by `seconds` and nothing runs, as while the work of one
  // pass takes that long; what fell due meanwhile runs on the next pass.
  void passTakes(TimeInterval seconds);
  void useSystemClock();
  bool isManualClock() const;
  // The system clock from `start` on (seconds since the reference date): it reads `start` now and
  // runs on from there (a demo at a fixed date).
  void startSystemClockAt(TimeInterval start);
  // Manual clock only: moves time forward, running due work in deadline order, and the
  // posted work that each step makes ready.
  void advance(TimeInterval seconds);

  // Runs posted work and due timers until nothing more is ready now.
  void drain();
  // Runs the loop until `done` holds or `timeoutSeconds` of real time pass (tests that wait on
  // real I/O, such as requests to the local sandbox). Answers whether `done` held. No default:
  // what another thread takes on a loaded machine is the caller's to judge.
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
  // Runs until stop().
  void run();
  // The same, calling `afterEachPass` once the ready work of a pass has run and before the loop
  // waits (a window host handles its input and draws a frame there).
  void run(const std::function<void()>& afterEachPass);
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
    RunLoopModes modes = kCommonModes;
  };
  struct Source {
    EventSourceId id;
    int fd;
    short events;
    std::shared_ptr<std::function<void(short)>> callback;
  };
  bool runPostedOnce();
  bool runOneDue(TimeInterval upTo);
  std::optional<TimeInterval> nextDeadlineLocked() const;
  TimeInterval nowLocked() const;
  TimeInterval uptimeLocked() const;
  void scheduleTimerFire(const std::shared_ptr<Timer>& timer, RunLoopModes modes);
  void wakeUp();
  void waitForEvents(double maxWaitSeconds);
  void restoreParkedLocked();

  mutable std::mutex mutex_;
  int wakeFd_ = -1;
  std::function<void()> wakeHook_;
  std::vector<Source> sources_;
  EventSourceId nextSourceId_ = 0;
  RunLoopMode mode_ = RunLoopMode::Default;
  std::vector<Delayed> parked_;  // due work waiting for a mode it may run in
  std::deque<std::function<void()>> posted_;
  std::vector<Delayed> delayed_;  // kept as a heap ordered by (deadline, seq)
  std::uint64_t seq_ = 0;
  std::thread::id mainThread_ = std::this_thread::get_id();
  bool manual_ = false;
  TimeInterval manualNow_ = 0;  // the manual monotonic clock
  TimeInterval manualWallStep_ = 0;  // the manual wall clock is manualNow_ plus this
  TimeInterval manualSlept_ = 0;  // the manual sleep-counting clock is manualNow_ plus this
  // Added to the system's wall clock (startSystemClockAt).
  TimeInterval systemOffset_ = 0;
  bool stopRequested_ = false;
  std::uint64_t passes_ = 0;  // main thread only
};

}  // namespace foundation
