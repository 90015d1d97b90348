#pragma once

// Header only: suites that use it list `tracking` in their DEPS.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Source/tracking/GATrackingServiceProtocol.h"
#include "Source/tracking/SXTrackingServiceProtocol.h"

// The two tracking services as test doubles that write down what they are sent, for the suites
// that check what a screen reports (set them on the hub: Tracking::setSharedInstance).
namespace feature_testing {

// One analytics event as the service received it.
struct TrackedEvent {
  std::string category;
  std::string action;
  std::optional<std::string> label;
  std::optional<long long> value;
  bool operator==(const TrackedEvent&) const = default;
};

inline void PrintTo(const TrackedEvent& event, std::ostream* out) {
  *out << event.category << "/" << event.action << "/" << event.label.value_or("(none)") << "/"
       << (event.value ? std::to_string(*event.value) : "(none)");
}

// One click as the event-tracking service received it.
struct TrackedClick {
  std::string widget;
  std::string content;
  std::optional<SXTrackingServiceProtocol::ClickData> data;
  std::uint64_t position = 0;
  std::optional<std::string> type;
  bool operator==(const TrackedClick&) const = default;
};

class RecordingGA : public GATrackingServiceProtocol {
 public:
  void GASetupDebugConfigurationEnabled(bool) override {}
  void GAStartTrackerWithId(const std::string&, double, bool, unsigned) override {}
  void GASendAndSetScreenName(const std::string&) override {}
  void GASendEventWithCategory(const std::string& category, const std::string& action,
                               const std::optional<std::string>& label, std::optional<long long> value) override {
    events.push_back({category, action, label, value});
  }
  std::string GAVersionInfo() override { return "Recording"; }

  // The events of one category, in order.
  std::vector<TrackedEvent> eventsIn(const std::string& category) const {
    std::vector<TrackedEvent> found;
    for (const auto& event : events) {
      if (event.category == category) found.push_back(event);
    }
    return found;
  }

  std::vector<TrackedEvent> events;
};

class RecordingSX : public SXTrackingServiceProtocol {
 public:
  void SXSetupDebugConfigurationEnabled(bool, const std::string&) override {}
  void SXDebugLog(bool) override {}
  void SXTrackKVViewControllerPage(const std::string& page) override { pages.push_back(page); }
  void SXTrackClick(const std::string& widget, const std::string& content) override {
    clicks.push_back({widget, content, std::nullopt, 0, std::nullopt});
  }
  void SXTrackClick(const std::string& widget, const std::string& content, const std::optional<ClickData>& data,
                    std::uint64_t position, const std::optional<std::string>& type) override {
    clicks.push_back({widget, content, data, position, type});
  }
  void SXTrackExperiment(const std::string&, const std::string&, const std::string&, std::uint64_t) override {}
  void SXTrackPushShown(const std::string&) override {}
  void SXTrackPushOpened(const std::string&) override {}
  void SXTrackDeeplinkAlertShown(const std::string&) override {}
  void SXUpdateUserId(const std::optional<std::string>&) override {}
  void SXUpdateMerchantId(const std::optional<std::string>&) override {}
  void SXUpdateSessionWithReferralSource(const std::string&, const std::optional<std::string>&) override {}
  void SXCleanupSessionWithReferralSource(const std::string&) override {}
  // A page's name is its identifier, unless a suite wants the service to know none.
  std::optional<std::string> SXPageNameForPageId(const std::string& pageId) override {
    if (!namesPages) return std::nullopt;
    return pageId;
  }

  bool namesPages = true;
  std::vector<TrackedClick> clicks;
  std::vector<std::string> pages;
};

}  // namespace feature_testing
