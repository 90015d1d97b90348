#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/dashboard/Tablet/MTDashboardTileAbstractViewController.h"

namespace ui {
class LayoutConstraint;
}

// What the week and month chart tiles share: a graph of one bar a day whose height constraints
// the tiles animate, and the sales box's icon, description and violet pager indicator.
class MTSalesDashboardTileViewController : public MTDashboardTileAbstractViewController {
 public:
  void viewDidLoad() override;

  std::shared_ptr<ui::Image> preferredIconImage() const override;
  std::optional<std::string> preferredDescriptionTitle() const override;
  std::optional<ui::Color> preferredTilePagerIndicatorColor() const override;

  const std::shared_ptr<ui::View>& graphView() const { return graphView_; }
  const std::vector<std::shared_ptr<ui::View>>& barViews() const { return barViews_; }
  const std::vector<std::shared_ptr<ui::LayoutConstraint>>& barHeightConstraints() const { return barHeightConstraints_; }

 protected:
  // `count` bars in the graph, each `widthShare` of its column, standing `bottomInset` above the
  // graph's bottom and starting `leftInset` from its left.
  void addBars(int count, double widthShare, double bottomInset, double leftInset = 0);
  // Each bar at its day's value over the info's top value (20 without one) of `full`, laid out
  // at once; a day without a value keeps its bar as it is.
  void growBars(const MTDashboardInfoDO& info, double full);

  // Each showing's chain of animations; a later showing supersedes the steps still to come.
  unsigned showing_ = 0;
  std::shared_ptr<ui::View> graphView_;
  std::vector<std::shared_ptr<ui::View>> barViews_;
  std::vector<std::shared_ptr<ui::LayoutConstraint>> barHeightConstraints_;
};
