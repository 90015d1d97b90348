#pragma once

#include <memory>
#include <string>

// The shared deep-link manager as the application delegate uses it: the referral tracking
// session of universal links and their handling. The deep-link manager installs itself with
// setShared(); by default it is DeeplinkManager.
class DeeplinkManagerProtocol {
 public:
  virtual ~DeeplinkManagerProtocol() = default;

  virtual void cleanupTrackingSession() = 0;
  virtual void updateTrackingSessionForDeeplink(const std::string& url) = 0;
  // Whether the link was taken.
  virtual bool handleDeeplinkURLWithUrl(const std::string& url) = 0;

  static std::shared_ptr<DeeplinkManagerProtocol> sharedInstance();
  // Null puts a new DeeplinkManager back.
  static void setShared(std::shared_ptr<DeeplinkManagerProtocol> manager);
};
