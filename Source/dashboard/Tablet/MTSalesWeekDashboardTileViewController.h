#pragma once

#include <vector>

#include "Source/dashboard/Data/MTDashboardTileClass.h"
#include "Source/dashboard/Tablet/MTSalesDashboardTileViewController.h"

// The week's sales: one bar per day of the last seven days, the day under each bar and the
// day's summary above it. A first showing of an info fades the labels in and grows the bars.
class MTSalesWeekDashboardTileViewController : public MTSalesDashboardTileViewController {
 public:
  static constexpr int kDays = 7;
  static constexpr double kFullBarHeight = 151;

  static const char* dashboardTileGroupIdentifier() { return MTDashboardTileClass::salesWeek().groupIdentifier; }
  static const char* defaultStoryboardViewIdentifier() {
    return MTDashboardTileClass::salesWeek().storyboardViewIdentifier;
  }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) override;

  std::optional<std::string> preferredGroupTitle() const override;

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& noResultsLabel() const { return noResultsLabel_; }
  const std::vector<std::shared_ptr<ui::Label>>& barHeaderLabels() const { return barHeaderLabels_; }
  const std::vector<std::shared_ptr<ui::Label>>& barFooterViews() const { return barFooterViews_; }

 private:
  void resetGraph(const MTDashboardInfoDO& info, bool reset);
  void layoutGraph(const std::shared_ptr<MTDashboardInfoDO>& info, bool animated);

  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> noResultsLabel_;
  std::vector<std::shared_ptr<ui::Label>> barHeaderLabels_;
  std::vector<std::shared_ptr<ui::Label>> barFooterViews_;
};
