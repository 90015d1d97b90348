#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

class MTDashboardTilePresenter;

// What the week and month chart tiles share: the bars (bottom-aligned views whose height
// constraint the tiles animate) and the box dressing of the "sales" box.
namespace sales_chart {

struct Bar {
  std::shared_ptr<ui::View> view;
  std::shared_ptr<ui::LayoutConstraint> height;
};

// `count` bars in `graph`, evenly spread over its width, each `widthShare` of its column,
// standing `bottomInset` above the graph's bottom; tag = the day index.
std::vector<Bar> makeBars(const std::shared_ptr<ui::View>& graph, int count, double widthShare, double bottomInset,
                          double leftInset = 0);
// The value at a day: the integer of the list at the index, or none beyond it.
std::optional<long long> valueAt(const std::optional<std::vector<std::int64_t>>& values, int index);

std::shared_ptr<ui::Image> icon();
std::string descriptionTitle(const std::shared_ptr<MTDashboardTilePresenter>& presenter);

}  // namespace sales_chart
