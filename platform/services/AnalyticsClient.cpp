/*
 * Collects the waiting hits of its trackers and posts them in batches, one request per tracker. A
 * tracker that queues a hit calls hitsQueued(), which plans a single delayed dispatch on the main
 * run loop; a failed post puts its hits back, and that plans the next one. One mutex guards the
 * settings, the tracker map and the counters. It is not recursive, so methods release it before
 * calling others that lock it, and the trackers call back outside their own locks.
 */
#include "platform/services/AnalyticsClient.h"

#include "platform/foundation/Log.h"
#include "platform/net/Session.h"

namespace services {

AnalyticsClient& AnalyticsClient::shared() {
  static AnalyticsClient client;
  return client;
}

AnalyticsClient::AnalyticsClient() : session_(std::make_unique<net::Session>(std::nullopt)) {}

std::string AnalyticsClient::productName() { return "MerchantAnalytics"; }

std::string AnalyticsClient::version() { return "1.0.0"; }

std::shared_ptr<AnalyticsTracker> AnalyticsClient::trackerWithTrackingId(const std::string& trackingId) {
  std::lock_guard lock(mutex_);
  // operator[] leaves a null entry for an unknown identifier, and the block below fills it, so the
  // same identifier gives the same tracker until a reset.
  auto& tracker = trackers_[trackingId];
  if (!tracker) {
    tracker = std::make_shared<AnalyticsTracker>(trackingId);
    tracker->setHitsQueuedHandler([this] { hitsQueued(); });
  }
  defaultTracker_ = tracker;
  return tracker;
}

std::shared_ptr<AnalyticsTracker> AnalyticsClient::defaultTracker() const {
  std::lock_guard lock(mutex_);
  return defaultTracker_;
}

void AnalyticsClient::setDryRun(bool dryRun) {
  std::lock_guard lock(mutex_);
  dryRun_ = dryRun;
}

bool AnalyticsClient::dryRun() const {
  std::lock_guard lock(mutex_);
  return dryRun_;
}

void AnalyticsClient::setLogLevel(unsigned level) {
  std::lock_guard lock(mutex_);
  logLevel_ = level;
}

unsigned AnalyticsClient::logLevel() const {
  std::lock_guard lock(mutex_);
  return logLevel_;
}

void AnalyticsClient::setDispatchInterval(double seconds) {
  {
    std::lock_guard lock(mutex_);
    dispatchInterval_ = seconds;
  }
  // Called after the lock's scope has ended, because reschedule() locks the same mutex.
  reschedule();
}

double AnalyticsClient::dispatchInterval() const {
  std::lock_guard lock(mutex_);
  return dispatchInterval_;
}

void AnalyticsClient::setCollectorURL(std::optional<std::string> url) {
  {
    std::lock_guard lock(mutex_);
    collectorURL_ = std::move(url);
  }
  // Hits kept for want of a collector go at the next dispatch.
  if (hitsWaiting()) hitsQueued();
}

std::optional<std::string> AnalyticsClient::collectorURL() const {
  std::lock_guard lock(mutex_);
  return collectorURL_;
}

std::size_t AnalyticsClient::dispatchesInFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

// Drops the planned dispatch and plans a new one, so a changed interval counts from now: going
// from 120 to 10 seconds with hits waiting sends them in 10 seconds, not at the end of the old
// wait.
void AnalyticsClient::reschedule() {
  foundation::WorkHandle old;
  {
    std::lock_guard lock(mutex_);
    old = std::move(nextDispatch_);
    nextDispatch_ = {};
  }
  old.cancel();
  if (hitsWaiting()) hitsQueued();
}

// Takes each tracker's lock while holding the client's. Trackers must therefore not call the
// client while holding their own lock, or the two could deadlock.
bool AnalyticsClient::hitsWaiting() const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, tracker] : trackers_) {
    if (!tracker->pendingHits().empty()) return true;
  }
  return false;
}

void AnalyticsClient::hitsQueued() {
  auto& loop = foundation::RunLoop::main();
  // Planning happens on the main thread only; a call from another thread posts itself there and
  // returns.
  if (!loop.isMainThread()) {
    loop.post([this] { hitsQueued(); });
    return;
  }
  std::lock_guard lock(mutex_);
  // A pending dispatch will pick up later hits too, so a burst of hits shares one timer. An
  // interval of 0 or less plans nothing.
  if (dispatchInterval_ <= 0 || nextDispatch_.isPending()) return;
  nextDispatch_ = loop.postAfter(dispatchInterval_, [this] { dispatch(); }, foundation::kDefaultModeOnly);
}

void AnalyticsClient::dispatch() {
  std::vector<std::shared_ptr<AnalyticsTracker>> trackers;
  {
    std::lock_guard lock(mutex_);
    // Copies the pointers so that the lock is free again when dispatch(tracker) takes it.
    for (const auto& [id, tracker] : trackers_) trackers.push_back(tracker);
  }
  for (const auto& tracker : trackers) dispatch(tracker);
}

void AnalyticsClient::dispatch(const std::shared_ptr<AnalyticsTracker>& tracker) {
  bool dryRun;
  unsigned level;
  std::optional<std::string> url;
  std::uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    dryRun = dryRun_;
    level = logLevel_;
    url = collectorURL_;
    generation = generation_;
  }
  if (!dryRun && !url) return;  // kept until a collector is configured
  // Taking the hits empties the queue, so a second dispatch during this request cannot send them
  // again. It comes after the collector check, which leaves the queue untouched. In dry run the
  // taken hits are logged and then gone.
  auto hits = tracker->takePendingHits();
  if (hits.empty()) return;

  foundation::Json batch = {{"tid", tracker->trackingId()}, {"hits", foundation::Json::array()}};
  for (const auto& hit : hits) batch["hits"].push_back(hit.json());
  if (dryRun) {
    for (const auto& hit : hits) foundation::Log::info("Analytics (dry run) ", tracker->trackingId(), " ", hit.json().dump());
    return;
  }
  if (level >= kVerbose) foundation::Log::debug("Analytics: dispatching ", hits.size(), " hits of ", tracker->trackingId());

  net::Request request(*url, "POST");
  request.setHeader("Content-Type", std::string("application/json"));
  request.setBody(foundation::compactJson(batch));
  // A collector that trickles its answer never stands still long enough for the idle timeout;
  // past this the hits wait for the next dispatch.
  request.setDeadlineInterval(kDispatchDeadline);
  {
    std::lock_guard lock(mutex_);
    ++inFlight_;
  }
  auto task = session_->dataTask(
      std::move(request),
      [this, tracker, hits, level, generation](const std::shared_ptr<net::DataTask>&, std::shared_ptr<const net::Response>,
                                               std::optional<foundation::Json>, std::optional<foundation::DomainError> error) mutable {
        {
          std::lock_guard lock(mutex_);
          // A reset sets the count to 0 while requests may still be open; the check keeps their
          // late answers from wrapping the unsigned count.
          if (inFlight_ > 0) --inFlight_;
          // A reset raised the generation since this batch was sent, so its hits belong to a
          // dropped tracker and are not restored.
          if (generation != generation_) return;  // the client was reset meanwhile
        }
        if (!error) return;
        if (level >= kError) {
          foundation::Log::warning("Analytics: dispatch failed (", error->code(), "), ", hits.size(), " hits kept");
        }
        // Restoring calls the tracker's handler, which plans the retry. The mutex has to be free
        // by now, since hitsQueued() locks it.
        tracker->restoreHits(std::move(hits));
      });
  task->resume();
}

void AnalyticsClient::resetForTesting() {
  foundation::WorkHandle old;
  {
    std::lock_guard lock(mutex_);
    trackers_.clear();
    defaultTracker_.reset();
    dryRun_ = false;
    logLevel_ = kWarning;
    dispatchInterval_ = 120.0;
    collectorURL_.reset();
    old = std::move(nextDispatch_);
    nextDispatch_ = {};
    inFlight_ = 0;
    // Marks the batches still under way as belonging to the time before the reset.
    ++generation_;
  }
  old.cancel();
}

}  // namespace services
