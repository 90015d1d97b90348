/*
 * Turns each button press into two reports through one shared helper, so the three public methods
 * differ only in the constants they pass.
 */
#include "Source/deals/Tracking/DealDetailTracker.h"

void DealDetailTracker::track(const std::string& action, const std::string& content,
                              const std::string& dealUUID) const {
  // This event carries the action alone; the deal's identifier travels only with the click below.
  sendGAEvent(action);
  sendSXClick(content, SXTrackingServiceProtocol::ClickData{{"deal_uuid", dealUUID}});
}

void DealDetailTracker::trackShowRedemptions(const std::string& dealUUID) const {
  track(GActionRedemptionsClick, SXContentRedemptionsClick, dealUUID);
}

void DealDetailTracker::trackShowDealCap(const std::string& dealUUID) const {
  track(GActionDealCapClick, SXContentDealCapClick, dealUUID);
}

void DealDetailTracker::trackShowImpactReport(const std::string& dealUUID) const {
  track(GActionImpactReportClick, SXContentImpactReportClick, dealUUID);
}
