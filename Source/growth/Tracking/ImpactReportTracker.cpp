/*
 * Reports each choice of period and each opened help text twice, once as an analytics event and
 * once as a Spoorix click, with the same label in both.
 */
#include "Source/growth/Tracking/ImpactReportTracker.h"

#include "Source/tracking/Tracking.h"

void ImpactReportTracker::trackTimeFrame(const std::string& label) {
  // For the week tab the label is "7", sent here as the event label and below as the click's
  // "days" value.
  Tracking::GASendEventWithCategory(GCategory, "SELECT_TIME", label, std::nullopt);
  Tracking::SXTrackClick(SXScreenName, "timeframe", SXTrackingServiceProtocol::ClickData{{"days", label}}, 0,
                         std::nullopt);
}

void ImpactReportTracker::trackToolTip(const std::string& label) {
  Tracking::GASendEventWithCategory(GCategory, "CLICK_TOOLTIP", label, std::nullopt);
  Tracking::SXTrackClick(SXScreenName, "tooltip", SXTrackingServiceProtocol::ClickData{{"item", label}}, 0,
                         std::nullopt);
}
