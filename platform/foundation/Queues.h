#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace foundation {

// A serial queue with its own thread. Work runs in order, one item at a time.
class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const { return label_; }
  void async(std::function<void()> work);
  // Runs `work` on the queue and waits for it; runs inline when already on this queue.
  void sync(const std::function<void()>& work);
  // "Am I on this queue?"
  bool isCurrent() const;
  // Waits until everything queued so far has run.
  void waitUntilIdle();
  // The same for every queue alive now: what their owners' destruction would wait for. True
  // when one still had work.
  static bool waitUntilAllIdle();

 private:
  // Shared with the queue's thread, so that the last owner may release the queue from a block
  // running on it: the thread then finishes the queued work on its own and ends.
  struct State;
  static void loop(const std::shared_ptr<State>& state);
  std::string label_;
  std::shared_ptr<State> state_;
};

// The global concurrent queue of default priority: a small pool of worker threads.
class GlobalQueue {
 public:
  static GlobalQueue& shared();
  void async(std::function<void()> work);
  void waitUntilIdle();
  // As waitUntilIdle, without starting the pool when nothing used it. True when it had work.
  static bool waitUntilIdleIfStarted();
  ~GlobalQueue();

 private:
  GlobalQueue();
  void loop();
  // Until nothing is queued or running; true when there was something.
  bool waitIdle();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> work_;
  int running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Enter/leave counting with a notification on the main queue when the count returns to zero.
class DispatchGroup : public std::enable_shared_from_this<DispatchGroup> {
 public:
  static std::shared_ptr<DispatchGroup> create();
  void enter();
  void leave();
  // `block` is posted to the main run loop once every enter has been matched by a leave.
  void notify(std::function<void()> block);
  int count() const;

 private:
  DispatchGroup() = default;
  void fireIfDone();
  mutable std::mutex mutex_;
  int count_ = 0;
  std::vector<std::function<void()>> notify_;
};

}  // namespace foundation
