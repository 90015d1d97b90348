#pragma once

#include <string>

// The developer tweaks. No tweak can be switched on in this application: every name answers false.
class MTTweaks {
 public:
  static bool isTweakEnabled(const std::string& name);
};
