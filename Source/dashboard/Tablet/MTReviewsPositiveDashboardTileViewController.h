/*
 * Declares the positive variant of the single-count review tile. Only the storyboard identifier,
 * the texts and the group title differ; layout, style and group identifier come from the base.
 */
#pragma once

#include "Source/dashboard/Data/MTDashboardTileClass.h"
#include "Source/dashboard/Tablet/MTReviewDashboardTileViewController.h"

// The count of positive recommendations.
class MTReviewsPositiveDashboardTileViewController : public MTReviewDashboardTileViewController {
 public:
  static const char* defaultStoryboardViewIdentifier() {
    return MTDashboardTileClass::reviewsPositive().storyboardViewIdentifier;
  }
  void displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) override;
  std::optional<std::string> preferredGroupTitle() const override;
};
