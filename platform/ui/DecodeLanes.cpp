#include "platform/ui/DecodeLanes.h"

#include <pthread.h>

#include <algorithm>

namespace ui {

DecodeLanes::DecodeLanes(std::string label, int workers, std::uint64_t smallPixels) : smallPixels_(smallPixels) {
  workers = std::max(workers, 2);
  for (int i = 0; i < workers; ++i) {
    std::string name = label + "." + std::to_string(i + 1);
    // The system keeps 15 characters of a thread's name.
    if (name.size() > 15) name = name.substr(name.size() - 15);
    const bool smallOnly = i == 0;
    threads_.emplace_back([this, name, smallOnly] {
      ::pthread_setname_np(::pthread_self(), name.c_str());
      run(smallOnly);
    });
  }
}

DecodeLanes::~DecodeLanes() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    small_.clear();
    large_.clear();
    for (auto& stop : running_) stop->store(true);
  }
  wake_.notify_all();
  // Never from a worker: the loader that owns the lanes is released on the main thread (the
  // workers' work holds it weakly).
  for (auto& thread : threads_) thread.join();
}

void DecodeLanes::submit(std::uint64_t pixels, Stop stop, std::function<void()> work) {
  if (!stop) stop = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    (isSmall(pixels) ? small_ : large_).push_back({nextOrder_++, std::move(stop), std::move(work)});
  }
  wake_.notify_all();
}

bool DecodeLanes::take(bool smallOnly, Job& job) {
  // Work whose load went away meanwhile leaves without running.
  auto dropStopped = [](std::deque<Job>& jobs) {
    while (!jobs.empty() && jobs.front().stop->load()) jobs.pop_front();
  };
  dropStopped(small_);
  dropStopped(large_);
  std::deque<Job>* from = nullptr;
  if (!small_.empty()) from = &small_;
  if (!smallOnly && !large_.empty() && (!from || large_.front().order < from->front().order)) from = &large_;
  if (!from) return false;
  job = std::move(from->front());
  from->pop_front();
  return true;
}

void DecodeLanes::run(bool smallOnly) {
  std::unique_lock lock(mutex_);
  while (true) {
    Job job;
    wake_.wait(lock, [&] { return stopping_ || take(smallOnly, job); });
    if (!job.work) {
      if (stopping_) return;
      continue;
    }
    running_.push_back(job.stop);
    lock.unlock();
    job.work();
    job.work = nullptr;  // what it captured goes before the lock is taken again
    lock.lock();
    running_.erase(std::find(running_.begin(), running_.end(), job.stop));
    idle_.notify_all();
  }
}

void DecodeLanes::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  // Stopped work still waiting counts as done: a worker drops it when it looks next.
  auto done = [this] {
    auto allStopped = [](const std::deque<Job>& jobs) {
      return std::all_of(jobs.begin(), jobs.end(), [](const Job& job) { return job.stop->load(); });
    };
    return running_.empty() && allStopped(small_) && allStopped(large_);
  };
  idle_.wait(lock, done);
}

}  // namespace ui
