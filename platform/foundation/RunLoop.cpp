/*
 * Runs posted work, delayed work, timers and file descriptor callbacks on the thread that drives
 * the loop. Posting puts the item in a queue under one mutex and writes to an eventfd, which ends
 * a poll in progress. A pass drains what is due, sleeps in poll until an event or the next
 * deadline, and drains again. Callbacks run with the mutex released, since they may call back into
 * the loop. Delayed work sits in a heap ordered by deadline, or in a parked list while the current
 * mode excludes it. Deadlines follow the uptime clock, which may be a manual one that callers
 * move.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <unordered_map>

#include <poll.h>
#include <time.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace foundation {

// Shared by the handle and the queued item. The flags are atomic, so cancelling needs no lock of
// the loop's.
struct WorkHandle::State {
  std::atomic<bool> cancelled{false};
  std::atomic<bool> done{false};
};

void WorkHandle::cancel() {
  // Only marks the item: it stays queued until it is popped, or until waitForEvents clears it out.
  // A handle without a state ignores the call.
  if (state_) state_->cancelled = true;
}

bool WorkHandle::isCancelled() const { return state_ && state_->cancelled; }

// False from the moment the work starts, since `done` is set before it is called.
bool WorkHandle::isPending() const { return state_ && !state_->cancelled && !state_->done; }

namespace {

// Each scheduled timer's next firing, so that invalidating the timer cancels it and the loop does
// not wake for a firing that would do nothing. Keyed by the timer, which the firing keeps alive.
std::mutex gTimerFiringsMutex;
std::unordered_map<const Timer*, WorkHandle>& timerFirings() {
  static std::unordered_map<const Timer*, WorkHandle> firings;
  return firings;
}

void setTimerFiring(const Timer* timer, WorkHandle firing) {
  std::lock_guard lock(gTimerFiringsMutex);
  // For a repeating timer this replaces the handle of the firing now running, so the map holds
  // just the next one.
  timerFirings()[timer] = std::move(firing);
}

void cancelTimerFiring(const Timer* timer) {
  WorkHandle firing;
  {
    std::lock_guard lock(gTimerFiringsMutex);
    const auto found = timerFirings().find(timer);
    if (found == timerFirings().end()) return;
    firing = std::move(found->second);
    timerFirings().erase(found);
  }
  firing.cancel();
}

// Drops the record without cancelling, for a one-shot timer whose firing has already begun.
void forgetTimerFiring(const Timer* timer) {
  std::lock_guard lock(gTimerFiringsMutex);
  timerFirings().erase(timer);
}

void forgetTimerFirings() {
  std::unordered_map<const Timer*, WorkHandle> firings;
  {
    std::lock_guard lock(gTimerFiringsMutex);
    // Swapped out so that the handles are released after the lock.
    firings.swap(timerFirings());
  }
}

}  // namespace

void Timer::invalidate() {
  valid_ = false;
  // A firing queued earlier carries the old number and gives up when it compares the two.
  ++generation_;
  cancelTimerFiring(this);
  // Drop the block so that whatever it captured is released now, as invalidation does.
  block_ = nullptr;
}

bool Timer::isValid() const { return valid_; }

void Timer::fire() {
  if (!valid_ || !block_) return;
  // The block may drop the last other reference to this timer, which is still used after the call.
  auto keep = shared_from_this();
  // A copy, because the block may invalidate the timer, and that clears `block_` while it would be
  // running.
  auto block = block_;
  block(*this);
  if (!repeats_) invalidate();
}

namespace {

// Equal deadlines fall back on the sequence number: of items 7 and 8, both due at 5.0, 8 is the
// later, so 7 runs first.
bool later(const TimeInterval da, std::uint64_t sa, const TimeInterval db, std::uint64_t sb) {
  return da > db || (da == db && sa > sb);
}

}  // namespace

RunLoop& RunLoop::main() {
  static RunLoop loop;
  return loop;
}

namespace {

// The standard heap keeps its greatest element in front; with "later" as the ordering, the front
// is the earliest deadline.
bool heapLater(const auto& a, const auto& b) { return later(a.deadline, a.seq, b.deadline, b.seq); }

double systemNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
         kReferenceDateOffset;
}

double steadyNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// CLOCK_BOOTTIME where the kernel has it; decided once, so that no difference mixes two clocks.
bool bootClockReadable() {
  // A local static is initialized once even when threads race, so the warning is logged at most
  // once.
  static const bool readable = [] {
    timespec probe{};
    if (clock_gettime(CLOCK_BOOTTIME, &probe) == 0) return true;
    Log::warning("This machine has no clock that counts its sleep: the monotonic clock stands in for it");
    return false;
  }();
  return readable;
}

double bootNow() {
  if (!bootClockReadable()) return steadyNow();
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

void RunLoop::adoptCurrentThreadAsMain() {
  std::lock_guard lock(mutex_);
  mainThread_ = std::this_thread::get_id();
}

bool RunLoop::isMainThread() const {
  std::lock_guard lock(mutex_);
  return mainThread_ == std::this_thread::get_id();
}

void RunLoop::wakeUp() {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    // Made on first need, here or in waitForEvents. Nonblocking, so that neither the write nor the
    // read can stall the loop.
    if (wakeFd_ < 0) wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ >= 0) {
      const std::uint64_t one = 1;
      // A full counter already means "wake"; nothing else can go wrong here.
      [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
    }
    // Copied and then called outside the lock, so that the hook may use the loop's own methods.
    hook = wakeHook_;
  }
  if (hook) hook();
}

void RunLoop::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
  }
  wakeUp();
}

WorkHandle RunLoop::postAfter(TimeInterval delay, std::function<void()> work, RunLoopModes modes) {
  auto state = std::make_shared<WorkHandle::State>();
  {
    std::lock_guard lock(mutex_);
    // A negative delay means due now. The deadline is set on the uptime clock, so a step of the
    // wall clock does not move it.
    const TimeInterval deadline = uptimeLocked() + std::max(0.0, delay);
    delayed_.push_back(Delayed{deadline, ++seq_, std::move(work), state, modes});
    std::push_heap(delayed_.begin(), delayed_.end(), heapLater<Delayed, Delayed>);
  }
  wakeUp();
  return WorkHandle(state);
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(TimeInterval interval, bool repeats,
                                              std::function<void(Timer&)> block, RunLoopModes modes) {
  std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(block)));
  scheduleTimerFire(timer, modes);
  return timer;
}

void RunLoop::scheduleTimerFire(const std::shared_ptr<Timer>& timer, RunLoopModes modes) {
  // Captured by value, to tell this firing from one scheduled before an invalidation.
  const auto generation = timer->generation_;
  // The loop holds the timer strongly until it is invalidated, as a scheduled timer is retained.
  auto firing = postAfter(
      timer->interval_,
      [this, timer, generation, modes] {
        if (!timer->valid_ || timer->generation_ != generation) return;
        if (timer->repeats_) {
          // The next firing is queued before the block runs, so that the block can cancel it by
          // invalidating the timer. It counts from this run, not from the planned deadline: with
          // an interval of 1.0 on the system clock, a firing run at 5.3 is followed by one due at
          // 6.3.
          scheduleTimerFire(timer, modes);
        } else {
          forgetTimerFiring(timer.get());
        }
        timer->fire();
      },
      modes);
  setTimerFiring(timer.get(), std::move(firing));
}

RunLoopMode RunLoop::mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

void RunLoop::setMode(RunLoopMode mode) {
  {
    std::lock_guard lock(mutex_);
    if (mode_ == mode) return;
    mode_ = mode;
    // Work parked under the old mode competes again by deadline; what the new mode excludes as
    // well is parked anew when it comes due.
    restoreParkedLocked();
  }
  wakeUp();
}

void RunLoop::restoreParkedLocked() {
  for (auto& item : parked_) {
    delayed_.push_back(std::move(item));
    std::push_heap(delayed_.begin(), delayed_.end(), heapLater<Delayed, Delayed>);
  }
  parked_.clear();
}

EventSourceId RunLoop::addEventSource(int fd, short events, std::function<void(short)> callback) {
  std::lock_guard lock(mutex_);
  // A fresh number for each source, so that an old id does not match a later source that reuses
  // the same descriptor.
  const auto id = ++nextSourceId_;
  // The callback is held through a shared pointer, so that waitForEvents can keep it alive while
  // it runs, even if it removes its own source.
  sources_.push_back(
      Source{id, fd, events, std::make_shared<std::function<void(short)>>(std::move(callback))});
  return id;
}

void RunLoop::updateEventSource(EventSourceId id, short events) {
  std::lock_guard lock(mutex_);
  for (auto& source : sources_) {
    if (source.id == id) source.events = events;
  }
}

void RunLoop::removeEventSource(EventSourceId id) {
  // Outlives the lock below, because destroying what the callback captured may call back into the
  // loop.
  std::shared_ptr<std::function<void(short)>> released;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(sources_.begin(), sources_.end(), [id](const Source& s) { return s.id == id; });
    if (it == sources_.end()) return;
    released = std::move(it->callback);
    sources_.erase(it);
  }
}

void RunLoop::setWakeHook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  wakeHook_ = std::move(hook);
}

TimeInterval RunLoop::nowLocked() const {
  // Wall time. On the manual clock, an uptime of 100 with a step of 30 reads 130, while deadlines
  // still compare with 100.
  return manual_ ? manualNow_ + manualWallStep_ : systemNow() + systemOffset_;
}

TimeInterval RunLoop::uptimeLocked() const { return manual_ ? manualNow_ : steadyNow(); }

TimeInterval RunLoop::now() const {
  std::lock_guard lock(mutex_);
  return nowLocked();
}

TimeInterval RunLoop::uptime() const {
  std::lock_guard lock(mutex_);
  return uptimeLocked();
}

// Rounded down: an uptime of 1.2345 seconds gives 1234.
std::int64_t RunLoop::monotonicMillis() const { return static_cast<std::int64_t>(std::floor(uptime() * 1000.0)); }

TimeInterval RunLoop::uptimeCountingSleep() const {
  {
    std::lock_guard lock(mutex_);
    if (manual_) return manualNow_ + manualSlept_;
  }
  // Outside the lock: its first reading may write the log.
  return bootNow();
}

void RunLoop::useManualClock(TimeInterval start) {
  std::lock_guard lock(mutex_);
  // Deadlines already scheduled were set on the clock in use until now.
  const TimeInterval shift = start - uptimeLocked();
  // Keeps the time each item has left: at uptime 500 with a deadline of 503, a start of 0 shifts
  // by -500 and the deadline becomes 3. Adding one amount to all leaves the heap's order intact.
  for (auto& item : delayed_) item.deadline += shift;
  for (auto& item : parked_) item.deadline += shift;
  manual_ = true;
  manualNow_ = start;
  manualWallStep_ = 0;
  // As on a machine that slept since it booted: a reading of one clock taken for the other's
  // is off by days, as it would be there.
  manualSlept_ = kManualSleptSinceBoot;
}

void RunLoop::stepWallClock(TimeInterval seconds) {
  std::lock_guard lock(mutex_);
  // Moves the wall clock alone, so no deadline comes nearer. On the system clock the call does
  // nothing.
  if (manual_) manualWallStep_ += seconds;
}

void RunLoop::machineSleeps(TimeInterval seconds) {
  std::lock_guard lock(mutex_);
  if (!manual_) return;
  // Sleep counts on the wall clock and on the clock that includes sleep, but not as uptime: after
  // 60 seconds asleep, a timer 5 seconds away is still 5 seconds away.
  const TimeInterval slept = std::max(0.0, seconds);
  manualWallStep_ += slept;
  manualSlept_ += slept;
}

void RunLoop::passTakes(TimeInterval seconds) {
  std::lock_guard lock(mutex_);
  // Lets time pass without running what becomes due, as a slow piece of work would; the next drain
  // finds it.
  if (manual_) manualNow_ += std::max(0.0, seconds);
}

void RunLoop::useSystemClock() {
  std::lock_guard lock(mutex_);
  if (!manual_) return;
  // The reverse of the shift in useManualClock: a deadline 2 seconds ahead on the manual clock
  // stays 2 seconds ahead on the steady one.
  const TimeInterval shift = steadyNow() - manualNow_;
  for (auto& item : delayed_) item.deadline += shift;
  for (auto& item : parked_) item.deadline += shift;
  manual_ = false;
}

void RunLoop::startSystemClockAt(TimeInterval start) {
  std::lock_guard lock(mutex_);
  // Only wall time is offset; it then runs on at normal speed from `start`, and deadlines are
  // untouched.
  systemOffset_ = start - systemNow();
}

bool RunLoop::isManualClock() const {
  std::lock_guard lock(mutex_);
  return manual_;
}

bool RunLoop::runPostedOnce() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Taking the whole batch means that work posted by these items waits for the next call, so one
    // call always covers a finite list.
    batch.swap(posted_);
  }
  for (auto& work : batch) {
    if (work) work();
  }
  return !batch.empty();
}

// Takes the earliest item due by `upTo` that the mode allows. True means that one was removed,
// even if it was cancelled and did not run, so callers go on until false.
bool RunLoop::runOneDue(TimeInterval upTo) {
  Delayed item;
  {
    std::lock_guard lock(mutex_);
    const auto modeBit = static_cast<unsigned>(mode_);
    while (true) {
      if (delayed_.empty() || delayed_.front().deadline > upTo) return false;
      std::pop_heap(delayed_.begin(), delayed_.end(), heapLater<Delayed, Delayed>);
      item = std::move(delayed_.back());
      delayed_.pop_back();
      if (item.modes & modeBit) break;
      // Not for this mode: it waits, still due, until the loop leaves the mode.
      parked_.push_back(std::move(item));
    }
    // On the manual clock the time moves to the item's own deadline, so that the work sees the
    // moment it was due. It never moves back for an item that is overdue.
    if (manual_ && item.deadline > manualNow_) manualNow_ = item.deadline;
  }
  if (!item.handle->cancelled) {
    // Set before the call, so that the work finds its own handle no longer pending.
    item.handle->done = true;
    if (item.work) item.work();
  }
  return true;
}

std::optional<TimeInterval> RunLoop::nextDeadlineLocked() const {
  const auto modeBit = static_cast<unsigned>(mode_);
  if (delayed_.empty()) return std::nullopt;
  // Cancelled work is no deadline: waking for it would do nothing.
  const auto counts = [modeBit](const Delayed& item) { return (item.modes & modeBit) && !item.handle->cancelled; };
  // The front is the earliest of all, so if it counts it is the answer. Otherwise the whole vector
  // must be searched, because a heap is not sorted beyond its front.
  if (counts(delayed_.front())) return delayed_.front().deadline;
  std::optional<TimeInterval> best;
  for (const auto& item : delayed_) {
    if (counts(item) && (!best || item.deadline < *best)) best = item.deadline;
  }
  return best;
}

std::optional<TimeInterval> RunLoop::nextDeadline() const {
  std::lock_guard lock(mutex_);
  return nextDeadlineLocked();
}

std::optional<double> RunLoop::secondsUntilNextDeadline() const {
  std::lock_guard lock(mutex_);
  // Posted work is due at once, whatever the deadlines say.
  if (!posted_.empty()) return 0.0;
  const auto deadline = nextDeadlineLocked();
  if (!deadline) return std::nullopt;
  // On the manual clock nothing becomes due by waiting.
  if (manual_) return *deadline <= manualNow_ ? std::optional<double>(0.0) : std::nullopt;
  return std::max(0.0, *deadline - uptimeLocked());
}

void RunLoop::drain() {
  // Bounded so that work that re-posts itself for ever cannot hang a test.
  for (int pass = 0; pass < 100000; ++pass) {
    bool did = runPostedOnce();
    while (runOneDue(uptime())) {
      did = true;
      // Work posted by a due item runs before the next due item, so a chain of posts is not held
      // up by a row of timers.
      runPostedOnce();
    }
    if (!did) return;
  }
}

// Steps the manual clock through each deadline on the way, so timers fire in order at their own
// times. From 10, advancing by 5 with a timer due every 2 seconds, it fires at 12 and 14, and the
// clock then ends at 15.
void RunLoop::advance(TimeInterval seconds) {
  TimeInterval target;
  {
    std::lock_guard lock(mutex_);
    if (!manual_) return;
    target = manualNow_ + std::max(0.0, seconds);
  }
  // What is already due runs first, at the present time.
  drain();
  while (runOneDue(target)) {
    drain();
  }
  {
    std::lock_guard lock(mutex_);
    // The clock may already be past the target if work that ran called passTakes.
    if (manualNow_ < target) manualNow_ = target;
  }
  drain();
}

void RunLoop::waitForEvents(double maxWaitSeconds) {
  // Declared before the lock is taken, so that cancelled items can be moved here and destroyed
  // after it is released.
  std::vector<Delayed> dropped;
  std::vector<pollfd> fds;
  std::vector<Source> watched;
  double wait = std::max(0.0, maxWaitSeconds);
  {
    std::lock_guard lock(mutex_);
    if (wakeFd_ < 0) wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // With something to do already, the poll below only looks at the descriptors and does not
    // sleep.
    if (!posted_.empty() || stopRequested_) wait = 0;
    // Cancelled work goes before the loop sleeps (released after the lock: destructors of
    // captured state may post).
    if (wait > 0 && !delayed_.empty() && delayed_.front().handle->cancelled) {
      const auto moveOut = [&dropped](std::vector<Delayed>& items) {
        const auto kept = std::stable_partition(items.begin(), items.end(),
                                                [](const Delayed& item) { return !item.handle->cancelled; });
        for (auto it = kept; it != items.end(); ++it) dropped.push_back(std::move(*it));
        items.erase(kept, items.end());
      };
      moveOut(delayed_);
      // Taking items out breaks the heap's order, so it is built again. The parked list is no heap
      // and needs no such step.
      std::make_heap(delayed_.begin(), delayed_.end(), heapLater<Delayed, Delayed>);
      moveOut(parked_);
    }
    // A manual deadline does not shorten the wait, since waiting brings it no nearer.
    if (const auto deadline = nextDeadlineLocked(); deadline && !manual_) {
      wait = std::min(wait, std::max(0.0, *deadline - uptimeLocked()));
    }
    // The wake descriptor is always entry 0, so entry i belongs to `watched[i - 1]`. If it could
    // not be made it is negative, and poll ignores it.
    fds.push_back(pollfd{wakeFd_, POLLIN, 0});
    for (const auto& source : sources_) {
      fds.push_back(pollfd{source.fd, source.events, 0});
      // Copied, because `sources_` may change while poll waits without the lock.
      watched.push_back(source);
    }
  }
  dropped.clear();
  // Round up so a deadline a fraction of a millisecond away does not spin.
  const int timeoutMs = static_cast<int>(std::min(wait * 1000.0 + 0.999, 3600.0 * 1000.0));
  // A wait of 0 gives 0.999, cut to 0, so poll returns at once; 0.0005 seconds gives 1.499, cut to
  // 1 millisecond.
  int ready = ::poll(fds.data(), fds.size(), timeoutMs);
  ++passes_;
  // An error, such as an interrupting signal, ends the pass just as a timeout does; the callers
  // loop or return.
  if (ready <= 0) return;
  if (fds[0].revents & POLLIN) {
    // The read sets the counter back to zero, so many wake-ups made before it cost one pass. Left
    // unread, it would make each later poll return at once.
    std::uint64_t count = 0;
    [[maybe_unused]] auto got = ::read(wakeFd_, &count, sizeof count);
  }
  for (std::size_t i = 1; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    const auto& source = watched[i - 1];
    bool stillRegistered = false;
    {
      std::lock_guard lock(mutex_);
      for (const auto& s : sources_) stillRegistered |= (s.id == source.id);
    }
    // A callback may remove another source; a removed one is not called.
    if (stillRegistered && source.callback && *source.callback) (*source.callback)(fds[i].revents);
  }
}

void RunLoop::runOnce(double maxWaitSeconds) {
  drain();
  waitForEvents(maxWaitSeconds);
  drain();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  // Measured on the steady clock even when the loop runs on the manual one, so the timeout still
  // passes in real time.
  const auto limit = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(timeoutSeconds));
  while (true) {
    drain();
    // Tested before the time left, so a timeout of zero still gets one drain and one test.
    if (done()) return true;
    const auto left = std::chrono::duration<double>(limit - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    // Wake regularly as well: `done` may read state that other threads change.
    waitForEvents(std::min(left, 0.02));
  }
}

void RunLoop::run() { run(std::function<void()>()); }

void RunLoop::run(const std::function<void()>& afterEachPass) {
  {
    std::lock_guard lock(mutex_);
    // Clears a request left from before, so a stop() made before run() does not end it.
    stopRequested_ = false;
  }
  while (true) {
    drain();
    // Work the hook posts makes the wait below return at once.
    if (afterEachPass) afterEachPass();
    {
      std::lock_guard lock(mutex_);
      // Looked at after the drain and the hook, so work queued ahead of the stop still gets its
      // turn.
      if (stopRequested_) return;
    }
    // An upper bound: a post, an event or a nearer deadline ends the wait sooner.
    waitForEvents(3600.0);
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    // Also makes waitForEvents skip its sleep, should the request arrive just before the poll.
    stopRequested_ = true;
  }
  wakeUp();
}

// Drops the queued work and puts the clocks and the mode back to their defaults. Event sources,
// the wake hook and the main thread's id stay as they are.
void RunLoop::reset() {
  std::deque<std::function<void()>> posted;
  std::vector<Delayed> delayed;
  std::vector<Delayed> parked;
  {
    std::lock_guard lock(mutex_);
    posted.swap(posted_);
    delayed.swap(delayed_);
    parked.swap(parked_);
    // No shift of deadlines is needed here, unlike in useSystemClock: both lists have just been
    // emptied.
    manual_ = false;
    manualWallStep_ = 0;
    manualSlept_ = 0;
    systemOffset_ = 0;
    stopRequested_ = false;
    mode_ = RunLoopMode::Default;
  }
  // The timers' next firings went with the delayed work.
  forgetTimerFirings();
  // Released outside the lock: destructors of captured state may post again.
}

// Counts work that can still run, parked items included. Cancelled items may remain queued for a
// while, so the sizes of the lists would say too much.
std::size_t RunLoop::pendingDelayedCount() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& item : delayed_) {
    if (!item.handle->cancelled) ++count;
  }
  for (const auto& item : parked_) {
    if (!item.handle->cancelled) ++count;
  }
  return count;
}

}  // namespace foundation
