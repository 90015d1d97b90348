/*
 * Turns the dashboard's clicks into calls to the shared tracking function, naming first the area
 * and then the thing clicked. Clicks on cards go through one helper that adds the caller's data,
 * while the top bar and the action centre send none. Nothing is stored between calls.
 */
#include "Source/dashboard/Tracking/KVDashboardTracking.h"

#include "Source/tracking/Tracking.h"

namespace {
// These names are sent as they stand, so changing one changes what is reported.
constexpr const char* kTopNav = "top_nav";
constexpr const char* kActionCenter = "action_center";
constexpr const char* kDashboard = "dashboard";

// Keeps the area and the two fixed last arguments the same for every card; the data is passed on
// unchanged.
void tileClick(const char* content, const KVDashboardTracking::Data& data) {
  Tracking::SXTrackClick(kDashboard, content, data, 0, std::nullopt);
}
}  // namespace

void KVDashboardTracking::topNavSettingsClick() { Tracking::SXTrackClick(kTopNav, "settings"); }
void KVDashboardTracking::topNavHelpClick() { Tracking::SXTrackClick(kTopNav, "help"); }
void KVDashboardTracking::actionCenterRedemptionClick() { Tracking::SXTrackClick(kActionCenter, "redemption"); }
void KVDashboardTracking::dashboardCampaignTileClickWithData(const Data& data) { tileClick("campaign_tile", data); }
void KVDashboardTracking::dashboardBookingTileClickWithData(const Data& data) { tileClick("booking_tile", data); }
void KVDashboardTracking::dashboardPaymentTileClickWithData(const Data& data) { tileClick("payment_tile", data); }
void KVDashboardTracking::dashboardFeedbackTileClickWithData(const Data& data) { tileClick("feedback_tile", data); }
void KVDashboardTracking::dashboardImpactReportTileClickWithData(const Data& data) {
  tileClick("impactreport_tile", data);
}
