/*
 * Declares the month tile and the state its layout and its animation both depend on. The top value
 * and the height constraint outlive a single showing, because a later layout pass has to place the
 * axis amounts again without an info at hand.
 */
#pragma once

#include <vector>

#include "Source/dashboard/Data/MTDashboardTileClass.h"
#include "Source/dashboard/Tablet/MTSalesDashboardTileViewController.h"

namespace ui {
class LayoutConstraint;
}

// The month's sales: one bar per day of the last thirty days against a value axis of three
// amounts. Every showing hides, resets and grows the chart again.
class MTSalesMonthDashboardTileViewController : public MTSalesDashboardTileViewController {
 public:
  static constexpr int kDays = 30;
  // Starting constant of the reference constraint; the graph's frame is also sized from it.
  static constexpr double kFullBarHeight = 150;

  static const char* dashboardTileGroupIdentifier() { return MTDashboardTileClass::salesMonth().groupIdentifier; }
  static const char* defaultStoryboardViewIdentifier() {
    return MTDashboardTileClass::salesMonth().storyboardViewIdentifier;
  }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) override;

  std::optional<std::string> preferredGroupTitle() const override;

  const std::shared_ptr<ui::Label>& graphFooterLabel() const { return graphFooterLabel_; }
  const std::vector<std::shared_ptr<ui::Label>>& amountLabels() const { return amountLabels_; }
  const std::shared_ptr<ui::LayoutConstraint>& heightReferenceConstraint() const { return heightReferenceConstraint_; }

 private:
  void resetGraph(const MTDashboardInfoDO& info, bool reset);
  void layoutGraph(const std::shared_ptr<MTDashboardInfoDO>& info, bool animated);
  // Stores the top value before placing the labels; a value of zero or less is stored as 20.
  void placeAmountLabels(std::int32_t top);

  // Stays above zero, since the label placement divides by it.
  std::int32_t shownMaxValue_ = 20;
  std::shared_ptr<ui::View> heightReference_;
  std::shared_ptr<ui::Label> graphFooterLabel_;
  // Ordered from the baseline up, three once the view has loaded.
  std::vector<std::shared_ptr<ui::Label>> amountLabels_;
  std::shared_ptr<ui::LayoutConstraint> heightReferenceConstraint_;
};
