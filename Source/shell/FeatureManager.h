#pragma once

#include "Source/shell/Feature.h"
#include "platform/ui/Application.h"

class KVConfigurationManager;

// Answers, one feature at a time, whether the current configuration supports it (the country
// can switch it off; bookings also need a merchant with bookings), whether it is enabled,
// whether an experiment enables it, and whether the current user may use it (administrator
// mode; bookings also on a tablet). Every answer reads the configuration as it is now; the
// idiom is taken when the manager is made. Main thread.
class FeatureManager {
 public:
  static FeatureManager& shared();

  // With the shared configuration manager and the device's idiom now.
  FeatureManager();
  FeatureManager(KVConfigurationManager& configManager, ui::UserInterfaceIdiom interfaceIdiom);

  bool hasSupportForFeature(Feature feature) const;
  // Supported, or deal cap forced on by its developer tweak.
  bool isFeatureEnabled(Feature feature) const;
  bool isTweakEnabledForFeature(Feature feature) const;
  bool isExperimentEnabledForFeature(Feature feature) const;
  bool isUserWithAccessForFeature(Feature feature) const;
  // The same questions for a raw value (any value outside 0 to 16 has no access).
  bool isUserWithAccessForFeature(long rawValue) const;

  KVConfigurationManager& configManager() const { return configManager_; }
  ui::UserInterfaceIdiom interfaceIdiom() const { return interfaceIdiom_; }

 private:
  KVConfigurationManager& configManager_;
  ui::UserInterfaceIdiom interfaceIdiom_;
};
