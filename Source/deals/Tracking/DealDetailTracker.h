/*
 * Declares a tracker whose public methods each pair an action name with a content name and pass
 * both, with the deal's identifier, to one private method.
 */
#pragma once

#include <string>

#include "Source/tracking/SXBaseTracker.h"

// What the deal detail reports: its three buttons, each with the deal shown.
class DealDetailTracker : public BaseTracker<DealDetailTracker> {
 public:
  static constexpr const char* GCategory = "DEALS";
  static constexpr const char* SXMainScreen = "deal_details_list";

  // These names are per-object constants, so every tracker holds its own copies and one tracker
  // cannot be assigned to another.
  const std::string GActionRedemptionsClick = "SHOW_REDEMPTIONS_CLICK";
  const std::string GActionDealCapClick = "SHOW_DEAL_CAP_CLICK";
  const std::string GActionImpactReportClick = "IMPACT_REPORT_CLICK";
  const std::string SXContentRedemptionsClick = "redemptions";
  const std::string SXContentDealCapClick = "sales_cap";
  const std::string SXContentImpactReportClick = "impact_report";

  void trackShowRedemptions(const std::string& dealUUID) const;
  void trackShowDealCap(const std::string& dealUUID) const;
  void trackShowImpactReport(const std::string& dealUUID) const;

 private:
  void track(const std::string& action, const std::string& content, const std::string& dealUUID) const;
};
