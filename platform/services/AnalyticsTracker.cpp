/*
 * Holds the hits of one property between sending and dispatch. send() stamps a hit, copies in the
 * current fields and queues it; takePendingHits() hands the queue to the dispatcher, and
 * restoreHits() returns what failed. The handler is copied under the lock and called after it, so
 * it may use the tracker again.
 */
#include "platform/services/AnalyticsTracker.h"

#include "platform/foundation/RunLoop.h"
#include "platform/services/Redaction.h"

namespace services {

void AnalyticsTracker::set(const std::string& field, const std::optional<std::string>& value) {
  std::lock_guard lock(mutex_);
  if (value) {
    fields_[field] = *value;
  } else {
    fields_.erase(field);
  }
}

std::optional<std::string> AnalyticsTracker::get(const std::string& field) const {
  std::lock_guard lock(mutex_);
  auto it = fields_.find(field);
  if (it == fields_.end()) return std::nullopt;
  return it->second;
}

void AnalyticsTracker::send(AnalyticsHit hit) {
  hit.timestamp = foundation::RunLoop::main().unixNow();
  if (hit.label) hit.label = Redaction::redactText(*hit.label);
  std::function<void()> queued;
  {
    std::lock_guard lock(mutex_);
    // emplace() leaves existing keys alone, so a field set on the hit itself wins over the
    // tracker's.
    for (const auto& [name, value] : fields_) hit.fields.emplace(name, value);
    pending_.push_back(std::move(hit));
    while (pending_.size() > kMaximumPendingHits) pending_.pop_front();
    queued = hitsQueued_;
  }
  if (queued) queued();
}

std::vector<AnalyticsHit> AnalyticsTracker::pendingHits() const {
  std::lock_guard lock(mutex_);
  return {pending_.begin(), pending_.end()};
}

std::vector<AnalyticsHit> AnalyticsTracker::takePendingHits() {
  std::lock_guard lock(mutex_);
  std::vector<AnalyticsHit> hits(pending_.begin(), pending_.end());
  pending_.clear();
  return hits;
}

void AnalyticsTracker::restoreHits(std::vector<AnalyticsHit> hits) {
  std::function<void()> queued;
  {
    std::lock_guard lock(mutex_);
    // Walking backwards keeps the order: restoring a, b in front of c pushes b, then a, and gives
    // a, b, c. The trim below then drops restored hits first, as they are the oldest: 300 restored
    // before 900 waiting loses the first 200.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) pending_.push_front(std::move(*it));
    while (pending_.size() > kMaximumPendingHits) pending_.pop_front();
    queued = hitsQueued_;
  }
  // The elements were moved from, but the vector keeps its size, so empty() still tells whether
  // anything was restored.
  if (queued && !hits.empty()) queued();
}

void AnalyticsTracker::setHitsQueuedHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  hitsQueued_ = std::move(handler);
}

}  // namespace services
