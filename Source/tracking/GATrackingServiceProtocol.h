/*
 * Declares the interface through which the hub reaches an analytics backend: setup chooses a
 * configuration and starts a tracker, then screen names and events follow.
 */
#pragma once

#include <optional>
#include <string>

// The analytics service behind the tracking hub.
class GATrackingServiceProtocol {
 public:
  // Virtual, so that deleting through this interface runs the implementation's own destructor.
  virtual ~GATrackingServiceProtocol() = default;
  virtual void GASetupDebugConfigurationEnabled(bool debug) = 0;
  virtual void GAStartTrackerWithId(const std::string& trackingId, double dispacthInterval, bool dryRun,
                                    unsigned logLevel) = 0;
  virtual void GASendAndSetScreenName(const std::string& screenName) = 0;
  // An absent label or value stays absent.
  virtual void GASendEventWithCategory(const std::string& category, const std::string& action,
                                       const std::optional<std::string>& label, std::optional<long long> value) = 0;
  virtual std::string GAVersionInfo() = 0;
};
