/*
 * Gives the one-deal tile its own localized group title in place of the summary's.
 */
#include "Source/dashboard/Tablet/MTRedemptionDashboardTileViewController.h"

#include "Source/dashboard/MTDashboardStyle.h"

std::optional<std::string> MTRedemptionDashboardTileViewController::preferredGroupTitle() const {
  return dashboard_style::localized("navigation_navigation_promotions");
}
