/*
 * Runs queued functions on background threads: one thread in order for a serial queue, a shared
 * pool for the global one. Work is pushed under a mutex, a worker is woken, and the worker pops
 * the item and runs it with the mutex released. An item being run still counts as work, so a wait
 * for idleness covers it as well as the queued ones. A process about to end can wait for the live
 * serial queues through a registry, and for the pool through a pointer that is null until the pool
 * exists. A group counts work in progress and posts its blocks to the main run loop at zero.
 */
#include "platform/foundation/Queues.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>

#include <pthread.h>

namespace foundation {

namespace {
// The State this thread serves, compared by address alone; null on threads that serve no serial
// queue.
thread_local const void* currentSerialQueue = nullptr;
// Lets the pool be asked for without calling shared(), which would start it.
std::atomic<GlobalQueue*> startedGlobalQueue{nullptr};
}

struct SerialQueue::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<std::function<void()>> work;
  // Set under the same lock as the pop, so no waiter can see an empty queue while the popped item
  // has yet to run.
  bool busy = false;
  bool stopping = false;
  std::thread::id threadId;

  // Until nothing is queued or running; true when there was something.
  bool waitIdle() {
    std::unique_lock lock(mutex);
    const auto isIdle = [this] { return work.empty() && !busy; };
    if (isIdle()) return false;
    idle.wait(lock, isIdle);
    return true;
  }
};

namespace {
// The queues alive, for a process that ends without destroying its statics. Never destroyed:
// queues end during the statics' destruction.
struct LiveQueues {
  std::mutex mutex;
  // Weak, so that the registry keeps no finished queue's state alive; void, because State is
  // private to SerialQueue.
  std::vector<std::weak_ptr<void>> states;
};
LiveQueues& liveQueues() {
  static auto* live = new LiveQueues;
  return *live;
}
}  // namespace

void SerialQueue::loop(const std::shared_ptr<State>& state) {
  currentSerialQueue = state.get();
  while (true) {
    std::function<void()> item;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->stopping || !state->work.empty(); });
      if (state->work.empty()) return;  // stopping, and everything queued has run
      item = std::move(state->work.front());
      state->work.pop_front();
      state->busy = true;
    }
    // Run without the lock, so that the item may queue more work here. An empty function is
    // skipped, as calling it would throw.
    if (item) item();
    item = nullptr;  // release captures while still marked busy
    {
      std::lock_guard lock(state->mutex);
      state->busy = false;
      if (state->work.empty()) state->idle.notify_all();
    }
  }
}

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), state_(std::make_shared<State>()) {
  // The thread carries the label's end (the system keeps 15 characters), for profilers and ps.
  std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
  std::thread thread([state = state_, name = std::move(name)] {
    if (!name.empty()) ::pthread_setname_np(::pthread_self(), name.c_str());
    loop(state);
  });
  state_->threadId = thread.get_id();
  thread.detach();  // ends on its own once stopping and drained; joined through `idle` below
  auto& live = liveQueues();
  std::lock_guard lock(live.mutex);
  // Dropping dead entries at each construction keeps the list from growing with the number of
  // queues ever made.
  std::erase_if(live.states, [](const std::weak_ptr<void>& state) { return state.expired(); });
  live.states.push_back(state_);
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(state_->mutex);
    // Changed under the mutex, so that the thread cannot miss the wake between testing its
    // condition and going to sleep.
    state_->stopping = true;
  }
  state_->wake.notify_all();
  if (isCurrent()) return;  // released from its own work: the thread drains and ends by itself
  // Wait for what was queued before the release, as a joined thread would.
  state_->waitIdle();
}

void SerialQueue::async(std::function<void()> work) {
  {
    std::lock_guard lock(state_->mutex);
    state_->work.push_back(std::move(work));
  }
  state_->wake.notify_all();
}

void SerialQueue::sync(const std::function<void()>& work) {
  // Queueing and waiting here would block the one thread able to run the item.
  if (isCurrent()) {
    work();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneCv;
  bool done = false;
  // Capturing locals by reference holds because this function does not return until `done` is set.
  async([&] {
    work();
    std::lock_guard lock(doneMutex);
    done = true;
    // Notified with the lock held: otherwise the caller could return and destroy the condition
    // variable during the call.
    doneCv.notify_all();
  });
  std::unique_lock lock(doneMutex);
  doneCv.wait(lock, [&] { return done; });
}

bool SerialQueue::isCurrent() const { return currentSerialQueue == state_.get(); }

void SerialQueue::waitUntilIdle() {
  if (isCurrent()) return;
  state_->waitIdle();
}

bool SerialQueue::waitUntilAllIdle() {
  // Strong references are collected first and waited for without the registry's lock, because
  // running work may create a queue, which takes that lock.
  std::vector<std::shared_ptr<State>> states;
  {
    auto& live = liveQueues();
    std::lock_guard lock(live.mutex);
    for (const auto& weak : live.states) {
      if (auto state = weak.lock()) states.push_back(std::static_pointer_cast<State>(state));
    }
  }
  bool waited = false;
  for (const auto& state : states) {
    // A queue's own thread would wait for itself for ever, so it is passed over. waitIdle() stands
    // first so that it still runs once `waited` is true.
    if (currentSerialQueue != state.get()) waited = state->waitIdle() || waited;
  }
  return waited;
}

GlobalQueue& GlobalQueue::shared() {
  static GlobalQueue queue;
  return queue;
}

GlobalQueue::GlobalQueue() {
  // Between 2 and 8 workers: 1 processor gives 2, 4 give 4, 32 give 8. An unknown count is
  // reported as 0 and gives 2.
  const unsigned count = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
  for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { loop(); });
  startedGlobalQueue = this;
}

bool GlobalQueue::waitUntilIdleIfStarted() {
  auto* queue = startedGlobalQueue.load();
  return queue && queue->waitIdle();
}

GlobalQueue::~GlobalQueue() {
  startedGlobalQueue = nullptr;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Workers leave only when the queue is empty, so the joins also wait for work queued earlier.
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void GlobalQueue::async(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void GlobalQueue::waitUntilIdle() { (void)waitIdle(); }

bool GlobalQueue::waitIdle() {
  std::unique_lock lock(mutex_);
  const auto isIdle = [this] { return work_.empty() && running_ == 0; };
  if (isIdle()) return false;
  idle_.wait(lock, isIdle);
  return true;
}

void GlobalQueue::loop() {
  while (true) {
    std::function<void()> item;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
      if (work_.empty()) return;
      item = std::move(work_.front());
      work_.pop_front();
      ++running_;
    }
    if (item) item();
    {
      std::lock_guard lock(mutex_);
      --running_;
      // With two workers on the last two items, the first to finish sees `running_` at 1 and stays
      // silent; the second brings it to 0 and wakes the waiters.
      if (work_.empty() && running_ == 0) idle_.notify_all();
    }
  }
}

std::shared_ptr<DispatchGroup> DispatchGroup::create() {
  // make_shared cannot reach the private constructor.
  return std::shared_ptr<DispatchGroup>(new DispatchGroup());
}

void DispatchGroup::enter() {
  std::lock_guard lock(mutex_);
  ++count_;
}

void DispatchGroup::leave() {
  {
    std::lock_guard lock(mutex_);
    if (count_ > 0) --count_;  // an unbalanced leave must not go below zero
  }
  fireIfDone();
}

void DispatchGroup::notify(std::function<void()> block) {
  {
    std::lock_guard lock(mutex_);
    notify_.push_back(std::move(block));
  }
  fireIfDone();
}

int DispatchGroup::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

void DispatchGroup::fireIfDone() {
  std::vector<std::function<void()>> blocks;
  {
    std::lock_guard lock(mutex_);
    if (count_ != 0) return;
    // The swap hands each block to one caller, even when two threads find the count at zero
    // together. With no enter outstanding, a new block is posted at once.
    blocks.swap(notify_);
  }
  for (auto& block : blocks) RunLoop::main().post(std::move(block));
}

}  // namespace foundation
