/*
 * Keeps a list of numbered events per token and lets a poll sleep until its list has something
 * new. post() appends under the mutex and wakes the sleepers, which then recheck their own token's
 * list. The calls that clear the lists also raise generation_, which tells a sleeper that the list
 * it waited on is gone, so it goes home empty even if new events have arrived since.
 */
#include "sandbox/PushStreams.h"

#include <algorithm>

namespace sandbox {

std::uint64_t PushStreams::post(const std::string& token, foundation::Json payload) {
  std::uint64_t sequence = 0;
  {
    std::lock_guard lock(mutex_);
    sequence = nextSequence_;
    // After 2^53 the next number is 1 and not 0, because waitFor() reads 0 as nothing seen yet.
    if (nextSequence_ >= kLargestSequence) {
      nextSequence_ = 1;
      firstSequence_ = 1;
    } else {
      ++nextSequence_;
    }
    streams_[token].push_back(Event{sequence, std::move(payload)});
  }
  changed_.notify_all();
  return sequence;
}

std::vector<PushStreams::Event> PushStreams::waitFor(const std::string& token, std::uint64_t after,
                                                     std::chrono::milliseconds maxWait) {
  std::unique_lock lock(mutex_);
  auto pending = [&] {
    std::vector<Event> found;
    auto stream = streams_.find(token);
    if (stream == streams_.end()) return found;
    const auto& events = stream->second;
    // After the device's last event where the stream holds it (the numbering may have wrapped
    // since); otherwise by number, unless the number is one this host never handed out.
    auto last = std::find_if(events.rbegin(), events.rend(), [after](const Event& event) { return event.sequence == after; });
    // base() points just past the match, so a device that last saw 2^53 gets the event numbered 1
    // that follows it, which a plain comparison of numbers would miss.
    if (after != 0 && last != events.rend()) return std::vector<Event>(last.base(), events.end());
    // If the numbering restarted at 1 and the next number is 4, a device asking after 7 gets the
    // whole stream.
    const bool handedOut = firstSequence_ < nextSequence_ && after >= firstSequence_ && after < nextSequence_;
    for (const auto& event : events) {
      if (!handedOut || event.sequence > after) found.push_back(event);
    }
    return found;
  };
  const std::uint64_t generation = generation_;
  auto found = pending();
  if (!found.empty() || closed_) return found;
  ++waiting_[token];
  changed_.wait_for(lock, maxWait, [&] {
    if (closed_ || generation != generation_) return true;
    found = pending();
    return !found.empty();
  });
  --waiting_[token];
  if (generation != generation_) return {};
  return found;
}

std::vector<PushStreams::Event> PushStreams::events(const std::string& token) const {
  std::lock_guard lock(mutex_);
  auto stream = streams_.find(token);
  return stream == streams_.end() ? std::vector<Event>{} : stream->second;
}

int PushStreams::waiting(const std::string& token) const {
  std::lock_guard lock(mutex_);
  auto found = waiting_.find(token);
  return found == waiting_.end() ? 0 : found->second;
}

void PushStreams::reset() {
  {
    std::lock_guard lock(mutex_);
    streams_.clear();
    ++generation_;
  }
  changed_.notify_all();
}

void PushStreams::restartNumbering(std::uint64_t first) {
  {
    std::lock_guard lock(mutex_);
    streams_.clear();
    ++generation_;
    // A first number of 0 becomes 1.
    nextSequence_ = std::clamp<std::uint64_t>(first, 1, kLargestSequence);
    firstSequence_ = nextSequence_;
  }
  changed_.notify_all();
}

void PushStreams::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    streams_.clear();
    ++generation_;
  }
  changed_.notify_all();
}

void PushStreams::open() {
  std::lock_guard lock(mutex_);
  closed_ = false;
}

}  // namespace sandbox
