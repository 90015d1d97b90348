/*
 * Supplies the sales tiles with their bars, a bounds-checked lookup of a day's value, and the icon
 * and title of their box. makeBars returns each bar with its height constraint, which starts at 0,
 * so a bar shows nothing until its tile raises the constant. The bar's tag carries the day index
 * that valueAt expects.
 */
#include "Source/dashboard/Tablet/MTSalesChartSupport.h"

#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/dashboard/Module/MTDashboardTilePresenter.h"
#include "Source/shell/KVLocalizationManager.h"

namespace sales_chart {

std::vector<Bar> makeBars(const std::shared_ptr<ui::View>& graph, int count, double widthShare, double bottomInset,
                          double leftInset) {
  // A count of 0 or less skips the loop, so the divisions by count below are never reached with 0
  // and the result is empty.
  std::vector<Bar> bars;
  for (int i = 0; i < count; ++i) {
    auto bar = std::make_shared<ui::View>();
    bar->setTag(i);
    // Otherwise the view's frame would be turned into constraints of its own, which would conflict
    // with those activated below.
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The bar and its column have to be in the graph before the constraints are activated, because
    // these tie them to it and to each other.
    graph->addSubview(bar);
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    // The column is never seen but still takes part in layout: it gives the bar a centre and a
    // width to follow.
    auto column = std::make_shared<ui::View>();
    column->setHidden(true);
    column->setTranslatesAutoresizingMaskIntoConstraints(false);
    graph->addSubview(column);
    // A hidden column per day: left of the graph plus i shares of the drawable width.
    auto height = LayoutConstraint::make(bar, LayoutAttribute::Height, LayoutRelation::Equal, 0);
    // With a graph 320 wide, an inset of 40 and 7 days, a column is 320/7 - 40/7 = 40 wide. Day 3
    // starts at 320 * 3/7 + 40 * 4/7 = 160, which is the inset plus three columns. The graph's
    // right edge stands for its width here, since a multiple of a left edge at 0 would stay 0. The
    // casts to double matter: i / count in integers would be 0 for every day.
    LayoutConstraint::activate({
        LayoutConstraint::make(column, LayoutAttribute::Width, LayoutRelation::Equal, graph, LayoutAttribute::Width,
                               1.0 / count, -leftInset / count),
        LayoutConstraint::make(column, LayoutAttribute::Left, LayoutRelation::Equal, graph, LayoutAttribute::Right,
                               static_cast<double>(i) / count, leftInset * (1.0 - static_cast<double>(i) / count)),
        LayoutConstraint::make(column, LayoutAttribute::Top, LayoutRelation::Equal, graph, LayoutAttribute::Top),
        LayoutConstraint::make(column, LayoutAttribute::Height, LayoutRelation::Equal, 1),
        LayoutConstraint::make(bar, LayoutAttribute::CenterX, LayoutRelation::Equal, column, LayoutAttribute::CenterX),
        LayoutConstraint::make(bar, LayoutAttribute::Width, LayoutRelation::Equal, column, LayoutAttribute::Width,
                               widthShare),
        LayoutConstraint::make(bar, LayoutAttribute::Bottom, LayoutRelation::Equal, graph, LayoutAttribute::Bottom, 1,
                               -bottomInset),
        height,
    });
    bars.push_back({bar, height});
  }
  return bars;
}

std::optional<long long> valueAt(const std::optional<std::vector<std::int64_t>>& values, int index) {
  // The sign is tested before the cast, as a negative index would turn into a huge unsigned
  // number. A list of 7 values accepts 0 to 6; index 7, like an absent list, gives none.
  if (!values || index < 0 || static_cast<std::size_t>(index) >= values->size()) return std::nullopt;
  return (*values)[static_cast<std::size_t>(index)];
}

std::shared_ptr<ui::Image> icon() { return ui::Image::named("ic_sales_tile_icon"); }

std::string descriptionTitle(const std::shared_ptr<MTDashboardTilePresenter>& presenter) {
  // Without a presenter the title is the one for the non-US case.
  const bool us = presenter && presenter->isUSAPI();
  // Capitalised: the first letter of every word upper case, the rest lower case, by the rules of
  // the language the title is written in.
  return KVLocalizedCapitalized(
      dashboard_style::localized(us ? "dashboard_sales_title" : "dashboard_dashboard_sales_chart_title"));
}

}  // namespace sales_chart
