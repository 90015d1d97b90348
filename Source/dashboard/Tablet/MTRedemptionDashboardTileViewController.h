/*
 * Adapts the redemptions summary tile to one deal by overriding its hooks; building, layout,
 * filling and the group identifier are inherited.
 */
#pragma once

#include "Source/dashboard/Tablet/MTRedemptionsDashboardTileViewController.h"

// The tile of one deal in the redemptions box.
class MTRedemptionDashboardTileViewController : public MTRedemptionsDashboardTileViewController {
 public:
  static const char* defaultStoryboardViewIdentifier() {
    return MTDashboardTileClass::redemption().storyboardViewIdentifier;
  }
  std::optional<std::string> preferredGroupTitle() const override;

 protected:
  ui::Color inactiveRingColor() const override { return ui::Color::rgba(0.94, 0.94, 0.94, 1.0); }
  // Makes the base keep the default backgrounds of the view and the ring instead of clearing them.
  bool isSummary() const override { return false; }
};
