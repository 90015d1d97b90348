#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace foundation {

struct WorkHandle::State {
  std::atomic<bool> cancelled{false};
  std::atomic<bool> done{false};
};

void WorkHandle::cancel() {
  if (state_) state_->cancelled = true;
}

bool WorkHandle::isCancelled() const { return state_ && state_->cancelled; }

bool WorkHandle::isPending() const { return state_ && !state_->cancelled && !state_->done; }

void Timer::invalidate() {
  valid_ = false;
  ++generation_;
  // Drop the block so that whatever it captured is released now, as invalidation does.
  block_ = nullptr;
}

bool Timer::isValid() const { return valid_; }

void Timer::fire() {
  if (!valid_ || !block_) return;
  auto keep = shared_from_this();
  auto block = block_;
  block(*this);
  if (!repeats_) invalidate();
}

namespace {

bool later(const TimeInterval da, std::uint64_t sa, const TimeInterval db, std::uint64_t sb) {
  return da > db || (da == db && sa > sb);
}

}  // namespace

RunLoop& RunLoop::main() {
  static RunLoop loop;
  return loop;
}

void RunLoop::adoptCurrentThreadAsMain() {
  std::lock_guard lock(mutex_);
  mainThread_ = std::this_thread::get_id();
}

bool RunLoop::isMainThread() const {
  std::lock_guard lock(mutex_);
  return mainThread_ == std::this_thread::get_id();
}

void RunLoop::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
  }
  wake_.notify_all();
}

WorkHandle RunLoop::postAfter(TimeInterval delay, std::function<void()> work) {
  auto state = std::make_shared<WorkHandle::State>();
  {
    std::lock_guard lock(mutex_);
    const TimeInterval base = manual_ ? manualNow_ : 0;
    TimeInterval deadline = base + std::max(0.0, delay);
    if (!manual_) {
      deadline = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
                 kReferenceDateOffset + std::max(0.0, delay);
    }
    delayed_.push_back(Delayed{deadline, ++seq_, std::move(work), state});
    std::push_heap(delayed_.begin(), delayed_.end(), [](const Delayed& a, const Delayed& b) {
      return later(a.deadline, a.seq, b.deadline, b.seq);
    });
  }
  wake_.notify_all();
  return WorkHandle(state);
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(TimeInterval interval, bool repeats,
                                              std::function<void(Timer&)> block) {
  std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(block)));
  scheduleTimerFire(timer);
  return timer;
}

void RunLoop::scheduleTimerFire(const std::shared_ptr<Timer>& timer) {
  const auto generation = timer->generation_;
  // The loop holds the timer strongly until it is invalidated, as a scheduled timer is retained.
  postAfter(timer->interval_, [this, timer, generation] {
    if (!timer->valid_ || timer->generation_ != generation) return;
    if (timer->repeats_) scheduleTimerFire(timer);
    timer->fire();
  });
}

TimeInterval RunLoop::now() const {
  std::lock_guard lock(mutex_);
  if (manual_) return manualNow_;
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
         kReferenceDateOffset;
}

std::int64_t RunLoop::monotonicMillis() const {
  std::lock_guard lock(mutex_);
  if (manual_) return static_cast<std::int64_t>(manualNow_ * 1000.0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void RunLoop::useManualClock(TimeInterval start) {
  std::lock_guard lock(mutex_);
  manual_ = true;
  manualNow_ = start;
}

void RunLoop::useSystemClock() {
  std::lock_guard lock(mutex_);
  manual_ = false;
}

bool RunLoop::isManualClock() const {
  std::lock_guard lock(mutex_);
  return manual_;
}

bool RunLoop::runPostedOnce() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(posted_);
  }
  for (auto& work : batch) {
    if (work) work();
  }
  return !batch.empty();
}

bool RunLoop::runOneDue(TimeInterval upTo) {
  Delayed item;
  {
    std::lock_guard lock(mutex_);
    if (delayed_.empty() || delayed_.front().deadline > upTo) return false;
    std::pop_heap(delayed_.begin(), delayed_.end(), [](const Delayed& a, const Delayed& b) {
      return later(a.deadline, a.seq, b.deadline, b.seq);
    });
    item = std::move(delayed_.back());
    delayed_.pop_back();
    if (manual_ && item.deadline > manualNow_) manualNow_ = item.deadline;
  }
  if (!item.handle->cancelled) {
    item.handle->done = true;
    if (item.work) item.work();
  }
  return true;
}

std::optional<TimeInterval> RunLoop::nextDeadline() const {
  std::lock_guard lock(mutex_);
  if (delayed_.empty()) return std::nullopt;
  return delayed_.front().deadline;
}

void RunLoop::drain() {
  // Bounded so that work that re-posts itself for ever cannot hang a test.
  for (int pass = 0; pass < 100000; ++pass) {
    bool did = runPostedOnce();
    while (runOneDue(now())) {
      did = true;
      runPostedOnce();
    }
    if (!did) return;
  }
}

void RunLoop::advance(TimeInterval seconds) {
  TimeInterval target;
  {
    std::lock_guard lock(mutex_);
    if (!manual_) return;
    target = manualNow_ + std::max(0.0, seconds);
  }
  drain();
  while (runOneDue(target)) {
    drain();
  }
  {
    std::lock_guard lock(mutex_);
    if (manualNow_ < target) manualNow_ = target;
  }
  drain();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  const auto limit = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(timeoutSeconds));
  while (true) {
    drain();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= limit) return false;
    std::unique_lock lock(mutex_);
    auto wakeAt = limit;
    if (!manual_ && !delayed_.empty()) {
      const double in = delayed_.front().deadline -
                        (std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
                         kReferenceDateOffset);
      wakeAt = std::min(wakeAt, std::chrono::steady_clock::now() +
                                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(std::max(0.0, in))));
    }
    // Wake regularly as well: `done` may read state that other threads change.
    wakeAt = std::min(wakeAt, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    wake_.wait_until(lock, wakeAt, [this] { return !posted_.empty(); });
  }
}

void RunLoop::run() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = false;
  }
  while (true) {
    drain();
    std::unique_lock lock(mutex_);
    if (stopRequested_) return;
    if (!posted_.empty()) continue;
    if (!manual_ && !delayed_.empty()) {
      const double in = delayed_.front().deadline -
                        (std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
                         kReferenceDateOffset);
      wake_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, in)),
                     [this] { return !posted_.empty() || stopRequested_; });
    } else {
      wake_.wait(lock, [this] { return !posted_.empty() || stopRequested_; });
    }
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
}

void RunLoop::reset() {
  std::deque<std::function<void()>> posted;
  std::vector<Delayed> delayed;
  {
    std::lock_guard lock(mutex_);
    posted.swap(posted_);
    delayed.swap(delayed_);
    manual_ = false;
    stopRequested_ = false;
  }
  // Released outside the lock: destructors of captured state may post again.
}

std::size_t RunLoop::pendingDelayedCount() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& item : delayed_) {
    if (!item.handle->cancelled) ++count;
  }
  return count;
}

}  // namespace foundation
