#pragma once

#include <memory>
#include <string>

// The shared deep-link manager as the application delegate uses it: the referral tracking
// session of universal links and their handling. The deep-link manager installs itself with
// setShared(); until then a stand-in declines every link.
class DeeplinkManagerProtocol {
 public:
  virtual ~DeeplinkManagerProtocol() = default;

  virtual void cleanupTrackingSession() = 0;
  virtual void updateTrackingSessionForDeeplink(const std::string& url) = 0;
  // Whether the link was taken.
  virtual bool handleDeeplinkURLWithUrl(const std::string& url) = 0;

  static std::shared_ptr<DeeplinkManagerProtocol> sharedInstance();
  // Null puts the stand-in back.
  static void setShared(std::shared_ptr<DeeplinkManagerProtocol> manager);
};
