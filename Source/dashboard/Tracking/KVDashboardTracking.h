#pragma once

#include <map>
#include <string>

// The Spoorix clicks of the phone dashboard: its top bar, its action centre and its cards. The
// card clicks carry the texts the card showed ("N/A" for a missing one).
class KVDashboardTracking {
 public:
  using Data = std::map<std::string, std::string>;

  static void topNavSettingsClick();
  static void topNavHelpClick();
  static void actionCenterRedemptionClick();
  static void dashboardCampaignTileClickWithData(const Data& data);
  static void dashboardBookingTileClickWithData(const Data& data);
  static void dashboardPaymentTileClickWithData(const Data& data);
  static void dashboardFeedbackTileClickWithData(const Data& data);
  static void dashboardImpactReportTileClickWithData(const Data& data);
};
