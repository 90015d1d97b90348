/*
 * Common ground of the sales chart tiles: it owns the graph view, the bars and their height
 * constraints. viewDidLoad must come first because it creates the graph, then addBars puts the
 * bars in, and growBars scales them to an info's values.
 */
#include "Source/dashboard/Tablet/MTSalesDashboardTileViewController.h"

#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/Tablet/MTSalesChartSupport.h"
#include "Source/uikit/UIColorMerchant.h"

void MTSalesDashboardTileViewController::viewDidLoad() {
  MTDashboardTileAbstractViewController::viewDidLoad();
  graphView_ = std::make_shared<ui::View>();
  graphView_->setBackgroundColor(ui::Color::clear());
}

// Appends to the stored bars and does not clear them, so a second call would add another set whose
// tags start again at 0.
void MTSalesDashboardTileViewController::addBars(int count, double widthShare, double bottomInset, double leftInset) {
  for (const auto& bar : sales_chart::makeBars(graphView_, count, widthShare, bottomInset, leftInset)) {
    barViews_.push_back(bar.view);
    barHeightConstraints_.push_back(bar.height);
  }
}

void MTSalesDashboardTileViewController::growBars(const MTDashboardInfoDO& info, double full) {
  // The maximum maps to the full height: with full 200 and a maximum of 50, a value of 10 gives
  // 40. A maximum of 0 or less is replaced by 20, which avoids dividing by zero.
  const double top = info.salesMaxValue > 0 ? info.salesMaxValue : 20;
  for (const auto& height : barHeightConstraints_) {
    auto bar = height->firstItem();
    if (!bar) continue;
    // The value is found by the bar's tag, not its place in the list. A day without a value keeps
    // its present height.
    if (auto value = sales_chart::valueAt(info.salesValues, bar->tag())) {
      height->setConstant(full * static_cast<double>(*value) / top);
    }
  }
  // Applies all the new heights in one layout pass within this call, so that a surrounding
  // animation can take them in.
  graphView_->layoutIfNeeded();
}

std::shared_ptr<ui::Image> MTSalesDashboardTileViewController::preferredIconImage() const { return sales_chart::icon(); }

std::optional<std::string> MTSalesDashboardTileViewController::preferredDescriptionTitle() const {
  // The wording depends on the presenter, so it is looked up on each call.
  return sales_chart::descriptionTitle(presenter());
}

std::optional<ui::Color> MTSalesDashboardTileViewController::preferredTilePagerIndicatorColor() const {
  return UIColorMerchant::MTVioletColor();
}
