#pragma once

#include <optional>
#include <string>

#include "Source/tracking/GABaseTracker.h"
#include "Source/tracking/Tracking.h"

// The Spoorix side of the feature trackers: a tracker type names its own widget
// (`static constexpr const char* SXMainScreen = "deal_list";`) and sends clicks with
// sendSXClick(content, data), or names another widget. Position is always 0 and there is no type.
template <typename Derived>
class SXBaseTracker {
 public:
  void sendSXClick(const std::string& widget, const std::string& content,
                   const std::optional<SXTrackingServiceProtocol::ClickData>& data = std::nullopt) const {
    Tracking::SXTrackClick(widget, content, data, 0, std::nullopt);
  }
  void sendSXClick(const std::string& content,
                   const std::optional<SXTrackingServiceProtocol::ClickData>& data = std::nullopt) const {
    sendSXClick(std::string(Derived::SXMainScreen), content, data);
  }

 protected:
  ~SXBaseTracker() = default;
};

// Both reports: an analytics category and a Spoorix widget.
template <typename Derived>
class BaseTracker : public GABaseTracker<Derived>, public SXBaseTracker<Derived> {
 protected:
  ~BaseTracker() = default;
};
