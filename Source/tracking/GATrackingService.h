#pragma once

#include <string>

#include "Source/tracking/GATrackingServiceProtocol.h"

// The application's adapter to the analytics client; it chooses the settings of debug and release
// builds. The two property identifiers are deployment configuration: the information values
// "GADebugPropertyID" and "GAReleasePropertyID", else the environment variables
// MC_GA_DEBUG_ID / MC_GA_RELEASE_ID, else placeholders.
class GATrackingService : public GATrackingServiceProtocol {
 public:
  GATrackingService();

  const std::string& kGADebugID() const { return debugID_; }
  const std::string& kGAReleaseID() const { return releaseID_; }

  // Debug: debug property, 1.0 s, dry run off, level 1. Release: release property, 20.0 s,
  // dry run off, level 0.
  void GASetupDebugConfigurationEnabled(bool debug) override;
  void GAStartTrackerWithId(const std::string& trackingId, double dispacthInterval, bool dryRun,
                            unsigned logLevel) override;
  void GASendAndSetScreenName(const std::string& screenName) override;
  void GASendEventWithCategory(const std::string& category, const std::string& action,
                               const std::optional<std::string>& label, std::optional<long long> value) override;
  // "<product> <version>" of the analytics client.
  std::string GAVersionInfo() override;

 private:
  std::string debugID_;
  std::string releaseID_;
};
