#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/services/AnalyticsTracker.h"

namespace net {
class Session;
}

namespace services {

// The analytics client: a tracker per property identifier (the last one made is the default
// tracker), a dry-run flag, a log level and a dispatch interval. A dispatch interval (on the
// run loop's clock) after hits start waiting, the waiting hits of each tracker are posted as one
// JSON batch {"tid": property, "hits": [...]} to the collector URL; in dry run they are only
// logged. Hits that could not be delivered wait for the next dispatch. With no hits waiting no
// dispatch is planned (an idle application is not woken for nothing). Used on the main thread.
class AnalyticsClient {
 public:
  // Log levels: what the client writes to the log.
  enum LogLevel : unsigned { kNone = 0, kError = 1, kWarning = 2, kInfo = 3, kVerbose = 4 };
  // Seconds a whole dispatch may take, however its bytes move (on the run loop's clock).
  static constexpr double kDispatchDeadline = 90;

  static AnalyticsClient& shared();

  // The tracker of `trackingId` (made on first use); it becomes the default tracker.
  std::shared_ptr<AnalyticsTracker> trackerWithTrackingId(const std::string& trackingId);
  std::shared_ptr<AnalyticsTracker> defaultTracker() const;

  void setDryRun(bool dryRun);
  bool dryRun() const;
  void setLogLevel(unsigned level);
  unsigned logLevel() const;
  // Seconds between dispatches; 0 or less: only dispatch() sends.
  void setDispatchInterval(double seconds);
  double dispatchInterval() const;
  // "https://<host>/<path>" of the collector; nothing: hits are kept until one is set.
  void setCollectorURL(std::optional<std::string> url);
  std::optional<std::string> collectorURL() const;

  // Sends (or, in dry run, logs) what waits now.
  void dispatch();
  // Batches sent and not yet answered.
  std::size_t dispatchesInFlight() const;

  static std::string productName();
  static std::string version();

  // Back to a new client: no trackers, default settings, no collector (between tests).
  void resetForTesting();

 private:
  AnalyticsClient();
  void reschedule();
  // Plans a dispatch an interval from now unless one is planned (main thread or not).
  void hitsQueued();
  bool hitsWaiting() const;
  void dispatch(const std::shared_ptr<AnalyticsTracker>& tracker);

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<AnalyticsTracker>> trackers_;
  std::shared_ptr<AnalyticsTracker> defaultTracker_;
  bool dryRun_ = false;
  unsigned logLevel_ = kWarning;
  double dispatchInterval_ = 120.0;
  std::optional<std::string> collectorURL_;
  foundation::WorkHandle nextDispatch_;
  std::unique_ptr<net::Session> session_;
  std::size_t inFlight_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace services
