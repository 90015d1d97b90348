#pragma once

#include <functional>
#include <string>

// The operating-system version test.
class UIDeviceRedemption {
 public:
  // The leading number of the system version (10.3.1 reads as 10.3) is at least `version`'s.
  static bool osMinorVersionIsAtLeast(const std::string& version);
  static bool osMinorVersionIsAtLeast(const std::string& version, const std::string& systemVersion);

  // Where the device's system version text comes from (the UI layer's device settings install
  // it at start-up); without one the version is "99.0", so version warnings stay off.
  static void setSystemVersionProvider(std::function<std::string()> provider);
  static std::string systemVersion();
};
