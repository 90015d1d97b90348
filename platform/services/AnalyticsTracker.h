#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/AnalyticsHit.h"

namespace services {

// The tracker of one analytics property: named fields that every hit carries, and the hits
// waiting for the next dispatch.
class AnalyticsTracker {
 public:
  // The screen-name field.
  static constexpr const char* kScreenName = "&cd";
  // Hits kept while the collector cannot be reached; the oldest go first.
  static constexpr std::size_t kMaximumPendingHits = 1000;

  explicit AnalyticsTracker(std::string trackingId) : trackingId_(std::move(trackingId)) {}

  const std::string& trackingId() const { return trackingId_; }
  // Nothing removes the field.
  void set(const std::string& field, const std::optional<std::string>& value);
  std::optional<std::string> get(const std::string& field) const;

  // Queues the hit with the tracker's fields and the time of sending.
  void send(AnalyticsHit hit);

  std::vector<AnalyticsHit> pendingHits() const;
  std::vector<AnalyticsHit> takePendingHits();
  // Puts hits that could not be delivered back in front of the queue.
  void restoreHits(std::vector<AnalyticsHit> hits);
  // Called (outside the tracker's lock) whenever hits were queued or put back, so that a
  // dispatch is planned only while something waits.
  void setHitsQueuedHandler(std::function<void()> handler);

 private:
  std::string trackingId_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> fields_;
  std::deque<AnalyticsHit> pending_;
  std::function<void()> hitsQueued_;
};

}  // namespace services
