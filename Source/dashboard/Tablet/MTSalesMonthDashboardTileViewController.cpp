/*
 * Draws thirty day bars beside three axis amounts and plays their entrance each time an info
 * arrives. displayInfo first puts the bars back to zero and hides the amounts, then starts a chain
 * in which the bars grow and the amounts fade in afterwards. The constant of one height constraint
 * is the scale for both bars and axis, so they stay in step. A counter shared with the base class
 * lets a newer showing silence the blocks of an older one.
 */
#include "Source/dashboard/Tablet/MTSalesMonthDashboardTileViewController.h"

#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/dashboard/Module/MTDashboardTilePresenter.h"
#include "Source/dashboard/Tablet/MTSalesChartSupport.h"
#include "Source/uikit/UIColorMerchant.h"

using namespace dashboard_style;

namespace {
// Room kept at the graph's left for the amounts; the bars start where it ends.
constexpr double kAxisWidth = 36;
// The bars, the height reference and the axis baseline all use this inset. If one of them
// differed, the amounts would no longer line up with the bars.
constexpr double kBottomInset = 2;
}  // namespace

// The base class runs first because graphView_ is used straight after it and is not created here.
void MTSalesMonthDashboardTileViewController::viewDidLoad() {
  MTSalesDashboardTileViewController::viewDidLoad();
  graphFooterLabel_ = label(light(14), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Center);
  view()->addSubview(graphView_);
  view()->addSubview(graphFooterLabel_);
  // The full bar's height lives on a hidden reference view.
  heightReference_ = std::make_shared<ui::View>();
  heightReference_->setHidden(true);
  heightReference_->setTranslatesAutoresizingMaskIntoConstraints(false);
  graphView_->addSubview(heightReference_);
  // Kept as a member because its constant is read again as the height of a full bar, both for
  // growing the bars and for placing the amounts.
  heightReferenceConstraint_ =
      ui::LayoutConstraint::make(heightReference_, ui::LayoutAttribute::Height, ui::LayoutRelation::Equal, kFullBarHeight);
  ui::LayoutConstraint::activate(
      {heightReferenceConstraint_,
       ui::LayoutConstraint::make(heightReference_, ui::LayoutAttribute::Width, ui::LayoutRelation::Equal, 1),
       ui::LayoutConstraint::make(heightReference_, ui::LayoutAttribute::Left, ui::LayoutRelation::Equal, graphView_,
                                  ui::LayoutAttribute::Left),
       ui::LayoutConstraint::make(heightReference_, ui::LayoutAttribute::Bottom, ui::LayoutRelation::Equal, graphView_,
                                  ui::LayoutAttribute::Bottom, 1, -kBottomInset)});
  addBars(kDays, 0.6, kBottomInset, kAxisWidth);
  for (const auto& bar : barViews_) bar->setBackgroundColor(UIColorMerchant::MTVioletColor());
  // The tag is both the label's place on the axis (0 at the baseline, 2 at the top) and its index
  // in salesFormattedAmounts, so those texts have to run from the bottom up.
  for (int i = 0; i < 3; ++i) {
    auto amount = label(regular(11), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Right);
    amount->setTag(i);
    graphView_->addSubview(amount);
    amountLabels_.push_back(amount);
  }
}

void MTSalesMonthDashboardTileViewController::viewDidLayoutSubviews() {
  const auto b = view()->bounds();
  const double graphHeight = kFullBarHeight + kBottomInset + 8;
  // Centres the graph with 28 points for the footer below it, shifted down by 8, but never higher
  // than 24. In a view 300 high the graph takes 160, so top is (300 - 160 - 28) / 2 + 8 = 64.
  const double top = std::max(24.0, (b.size.height - graphHeight - 28) / 2 + 8);
  graphView_->setFrame(ui::Rect(12, top, b.size.width - 36, graphHeight));
  graphFooterLabel_->setFrame(ui::Rect(16, graphView_->bottom() + 6, b.size.width - 32, 20));
  // The amounts are framed by hand from the graph's height, so they are placed again after each
  // layout, with the last top value shown.
  placeAmountLabels(shownMaxValue_);
}

// Each axis text stands at the height of its value (the middle one is rounded down to tens).
void MTSalesMonthDashboardTileViewController::placeAmountLabels(std::int32_t top) {
  // Zero or a negative top becomes 20, which also keeps the division below from dividing by zero.
  // It is the same fallback the base class states for growBars, so an empty month still has a
  // matching axis.
  shownMaxValue_ = top > 0 ? top : 20;
  const double baseline = graphView_->height() - kBottomInset;
  const double full = heightReferenceConstraint_->constant();
  for (const auto& amount : amountLabels_) {
    // The integer division has to come before the multiplication to round down to tens: a top of
    // 50 gives 50 / 20 = 2, then 20, not 25.
    const double value = amount->tag() == 0 ? 0 : amount->tag() == 2 ? shownMaxValue_ : (shownMaxValue_ / 20) * 10;
    // With a top of 50, a baseline of 158 and a full height of 150, the middle amount stands at
    // 158 - 150 * 20 / 50 = 98. Its frame starts 8 higher, as the label is 16 high.
    const double y = baseline - full * value / shownMaxValue_;
    amount->setFrame(ui::Rect(0, y - 8, kAxisWidth - 6, 16));
  }
}

// The discarded view() call comes first because the reset needs the labels and constraints made in
// viewDidLoad. A null info leaves the chart as it was.
void MTSalesMonthDashboardTileViewController::displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) {
  view();
  if (!info) return;
  resetGraph(*info, true);
  layoutGraph(info, true);
}

void MTSalesMonthDashboardTileViewController::resetGraph(const MTDashboardInfoDO& info, bool reset) {
  if (reset) {
    for (const auto& height : barHeightConstraints_) height->setConstant(0);
  }
  graphFooterLabel_->setText(info.salesPeriodText);
  for (const auto& amount : amountLabels_) {
    if (reset) amount->setAlpha(0);
    // A label without a matching text keeps its earlier one.
    const auto tag = static_cast<std::size_t>(amount->tag());
    if (tag < info.salesFormattedAmounts.size()) amount->setText(info.salesFormattedAmounts[tag]);
  }
  placeAmountLabels(info.salesMaxValue);
  // Applies the zero heights now, so that the growth starts from them and not from the heights of
  // the previous showing.
  if (reset) graphView_->layoutIfNeeded();
}

// Taking a new number makes the blocks of earlier showings return without effect. The blocks hold
// the controller weakly, so a waiting animation does not keep it alive, but they share ownership
// of the info they still have to read. Without animation both times of each step are multiplied to
// zero.
void MTSalesMonthDashboardTileViewController::layoutGraph(const std::shared_ptr<MTDashboardInfoDO>& info,
                                                        bool animated) {
  const double scale = animated ? 1 : 0;
  const unsigned showing = ++showing_;
  std::weak_ptr<MTSalesMonthDashboardTileViewController> weak =
      std::static_pointer_cast<MTSalesMonthDashboardTileViewController>(shared_from_this());
  ui::View::animate(
      0.3 * scale, 0.2 * scale, ui::AnimationOption::CurveEaseInOut,
      [weak, showing, info] {
        auto self = weak.lock();
        if (!self || self->showing_ != showing) return;
        // Every showing starts from bars at zero: a day without a value stays there.
        self->growBars(*info, self->heightReferenceConstraint_->constant());
      },
      [weak, showing, scale](bool) {
        ui::View::animate(0.4 * scale, 0.2 * scale, ui::AnimationOption::CurveEaseIn, [weak, showing] {
          if (auto self = weak.lock(); self && self->showing_ == showing) {
            for (const auto& amount : self->amountLabels_) amount->setAlpha(1);
          }
        });
      });
}

std::optional<std::string> MTSalesMonthDashboardTileViewController::preferredGroupTitle() const {
  return localized("dashboard_sales_monthly");
}
