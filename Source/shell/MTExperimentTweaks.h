#pragma once

#include <string>

// The developer tweaks that could force an experiment on. None exists: every name answers false.
class MTExperimentTweaks {
 public:
  static bool isTweakEnabledForExperiment(const std::string& experiment);
};
