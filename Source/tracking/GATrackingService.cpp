/*
 * Adapts the analytics client to the interface the tracking hub calls. The constructor settles
 * both property identifiers once; setup then picks one of them and starts a tracker with the
 * matching settings. Screen views and events look up the client's default tracker on each call and
 * are dropped with a warning when there is none, so setup has to run first.
 */
#include "Source/tracking/GATrackingService.h"

#include <cstdlib>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/services/AnalyticsClient.h"

namespace {

// Asks the bundle, then the environment, then takes the fallback. A bundle value that is not text
// is passed over, but an empty bundle text is accepted, whereas an environment variable set to
// nothing counts as absent.
std::string configured(const char* infoKey, const char* environmentKey, const char* fallback) {
  if (auto value = foundation::Bundle::main().infoValue(infoKey); value && value->is_string()) {
    return value->get<std::string>();
  }
  if (const char* value = std::getenv(environmentKey); value && *value) return value;
  return fallback;
}

}  // namespace

GATrackingService::GATrackingService()
    : debugID_(configured("GADebugPropertyID", "MC_GA_DEBUG_ID", "UA-00000000-1")),
      releaseID_(configured("GAReleasePropertyID", "MC_GA_RELEASE_ID", "UA-00000000-2")) {}

void GATrackingService::GASetupDebugConfigurationEnabled(bool debug) {
  if (debug) {
    GAStartTrackerWithId(debugID_, 1.0, false, 1);
  } else {
    GAStartTrackerWithId(releaseID_, 20.0, false, 0);
  }
}

void GATrackingService::GAStartTrackerWithId(const std::string& trackingId, double dispacthInterval, bool dryRun,
                                             unsigned logLevel) {
  auto& client = services::AnalyticsClient::shared();
  client.trackerWithTrackingId(trackingId);
  client.setDryRun(dryRun);
  client.setLogLevel(logLevel);
  client.setDispatchInterval(dispacthInterval);
}

void GATrackingService::GASendAndSetScreenName(const std::string& screenName) {
  auto tracker = services::AnalyticsClient::shared().defaultTracker();
  if (!tracker) {
    foundation::Log::warning("Analytics: screen view before the tracker was started");
    return;
  }
  // The name is set on the tracker, not on the hit, so it must be in place before the screen view
  // is sent.
  tracker->set(services::AnalyticsTracker::kScreenName, screenName);
  tracker->send(services::AnalyticsHit::appView());
}

void GATrackingService::GASendEventWithCategory(const std::string& category, const std::string& action,
                                                const std::optional<std::string>& label,
                                                std::optional<long long> value) {
  auto tracker = services::AnalyticsClient::shared().defaultTracker();
  if (!tracker) {
    foundation::Log::warning("Analytics: event before the tracker was started");
    return;
  }
  tracker->send(services::AnalyticsHit::event(category, action, label, value));
}

std::string GATrackingService::GAVersionInfo() {
  return services::AnalyticsClient::productName() + " " + services::AnalyticsClient::version();
}
