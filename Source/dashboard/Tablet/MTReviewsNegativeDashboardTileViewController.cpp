/*
 * Fills the two labels inherited from the review base with the negative count and its caption, and
 * names the group accordingly.
 */
#include "Source/dashboard/Tablet/MTReviewsNegativeDashboardTileViewController.h"

#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/MTDashboardStyle.h"

void MTReviewsNegativeDashboardTileViewController::displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) {
  // The inherited labels are created in the base's viewDidLoad, so the view must be loaded before
  // they are written. A null info then leaves them unchanged.
  view();
  if (!info) return;
  reviewTiteLabel()->setText(info->formattedReviewNegativeCount);
  reviewDetailLabel()->setText(dashboard_style::localized("dashboard_feedback_negative_ratings"));
}

std::optional<std::string> MTReviewsNegativeDashboardTileViewController::preferredGroupTitle() const {
  return dashboard_style::localized("dashboard_feedback_description_negative");
}
