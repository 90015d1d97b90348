#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ui {

// Worker threads that decode pictures by their cost rather than their count. A picture of at
// most `smallPixels` is small: the first worker takes small ones only, so a small picture never
// waits behind large ones; the other workers take the oldest work of either kind, so a large one
// is not left behind by a stream of small ones. A job carries a stop flag: once it is set the job
// is dropped unstarted, and a job under way reads it to stop early. Any thread.
class DecodeLanes {
 public:
  using Stop = std::shared_ptr<std::atomic<bool>>;

  DecodeLanes(std::string label, int workers, std::uint64_t smallPixels);
  // Drops the work not started and sets the stop flag of the work under way, then waits for it.
  ~DecodeLanes();
  DecodeLanes(const DecodeLanes&) = delete;
  DecodeLanes& operator=(const DecodeLanes&) = delete;

  // `pixels`: width × height as the header tells (0 when it cannot be told cheaply: the decoder
  // refuses such bytes before any pixel work).
  void submit(std::uint64_t pixels, Stop stop, std::function<void()> work);
  // Waits until every job submitted so far has run or been dropped (tests).
  void waitUntilIdle();

  bool isSmall(std::uint64_t pixels) const { return pixels <= smallPixels_; }

 private:
  struct Job {
    std::uint64_t order = 0;
    Stop stop;
    std::function<void()> work;
  };
  void run(bool smallOnly);
  // Under the lock: the next job for a worker, or false when none.
  bool take(bool smallOnly, Job& job);

  const std::uint64_t smallPixels_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> small_;
  std::deque<Job> large_;
  std::vector<Stop> running_;
  std::uint64_t nextOrder_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ui
