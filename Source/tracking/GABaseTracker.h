#pragma once

#include <optional>
#include <string>

#include "Source/tracking/Tracking.h"

// The analytics side of the feature trackers: a tracker type names its category
// (`static constexpr const char* GCategory = "DEALS";`) and sends its events with
// sendGAEvent(action, label, value). Nothing is sent before the tracking hub is configured.
template <typename Derived>
class GABaseTracker {
 public:
  void sendGAEvent(const std::string& action, const std::optional<std::string>& label = std::nullopt,
                   std::optional<long long> value = std::nullopt) const {
    const std::string category = Derived::GCategory;
    auto hub = Tracking::sharedInstance();
    if (!hub || !hub->gaService()) return;
    hub->gaService()->GASendEventWithCategory(category, action, label, value);
  }

 protected:
  ~GABaseTracker() = default;
};
