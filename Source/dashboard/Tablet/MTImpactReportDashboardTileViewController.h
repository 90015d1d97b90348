#pragma once

#include "Source/dashboard/Data/MTDashboardTileClass.h"
#include "Source/dashboard/Tablet/MTDashboardTileAbstractViewController.h"

// How often the deals were seen on the marketplace over one period (30 days, 7 days or
// yesterday, whichever the tile's info holds); the period names the box's subtitle.
class MTImpactReportDashboardTileViewController : public MTDashboardTileAbstractViewController {
 public:
  static const char* dashboardTileGroupIdentifier() { return MTDashboardTileClass::impactReport().groupIdentifier; }
  static const char* defaultStoryboardViewIdentifier() {
    return MTDashboardTileClass::impactReport().storyboardViewIdentifier;
  }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) override;

  std::shared_ptr<ui::Image> preferredIconImage() const override;
  std::optional<std::string> preferredDescriptionTitle() const override;
  std::optional<ui::Color> preferredTilePagerIndicatorColor() const override;
  std::optional<std::string> preferredGroupTitle() const override { return subtitle_; }

  const std::shared_ptr<ui::Label>& unitsLabel() const { return unitsLabel_; }
  const std::shared_ptr<ui::Label>& periodLabel() const { return periodLabel_; }
  const std::optional<std::string>& subtitle() const { return subtitle_; }

 private:
  std::shared_ptr<ui::Label> unitsLabel_, periodLabel_;
  std::optional<std::string> subtitle_;
};
