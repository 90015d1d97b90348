#pragma once

#include <string>

#include "platform/foundation/Bundle.h"

// The version texts the application shows and reports.
class NSBundleRedemption {
 public:
  // "CFBundleShortVersionString", such as 3.4.1.
  static std::string shortVersion(const foundation::Bundle& bundle = foundation::Bundle::main());
  // "v" + short version + "-" + build: v3.4.1-210.
  static std::string humanVersion(const foundation::Bundle& bundle = foundation::Bundle::main());
  // Short version + "-" + build: 3.4.1-210.
  static std::string trackingVersion(const foundation::Bundle& bundle = foundation::Bundle::main());
};
