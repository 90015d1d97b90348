/*
 * Fills the two labels inherited from the review base with the positive count and its caption, and
 * names the group accordingly.
 */
#include "Source/dashboard/Tablet/MTReviewsPositiveDashboardTileViewController.h"

#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/MTDashboardStyle.h"

void MTReviewsPositiveDashboardTileViewController::displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) {
  // Loading the view first makes sure that the inherited labels exist; with a null info they keep
  // their earlier texts.
  view();
  if (!info) return;
  reviewTiteLabel()->setText(info->formattedReviewPositiveCount);
  reviewDetailLabel()->setText(dashboard_style::localized("dashboard_feedback_positive_ratings"));
}

std::optional<std::string> MTReviewsPositiveDashboardTileViewController::preferredGroupTitle() const {
  return dashboard_style::localized("dashboard_feedback_description_positive");
}
