/*
 * Draws seven day columns, each with a summary, a bar and a day label, and reveals them in three
 * chained steps: day labels, bars, summaries. displayInfo decides whether an info is new to the
 * tile; a new one is reset and animated, a known one goes through the same chain with zero times.
 * Without sales values the chain stops after the day labels, leaving short grey stubs and a
 * message. The showing counter from the base class is checked in the blocks, so an older chain
 * cannot touch a newer showing.
 */
#include "Source/dashboard/Tablet/MTSalesWeekDashboardTileViewController.h"

#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/dashboard/Module/MTDashboardTilePresenter.h"
#include "Source/dashboard/Tablet/MTSalesChartSupport.h"
#include "Source/uikit/UIColorMerchant.h"

using namespace dashboard_style;

namespace {
constexpr double kGraphTop = 30;
constexpr double kHeaderHeight = 34;
constexpr double kFooterHeight = 20;
// Height of every bar after a reset when there are no values, so that the columns remain visible.
constexpr double kStubHeight = 5;

// A missing list and an empty one count alike as no values.
bool hasValues(const MTDashboardInfoDO& info) { return info.salesValues && !info.salesValues->empty(); }
}  // namespace

void MTSalesWeekDashboardTileViewController::viewDidLoad() {
  MTSalesDashboardTileViewController::viewDidLoad();
  titleLabel_ = label(light(14), UIColorMerchant::MTMediumGrayColor());
  noResultsLabel_ = label(light(15), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Center, 2);
  view()->addSubview(titleLabel_);
  view()->addSubview(graphView_);
  // The bars stand 4 points above the day labels. In the graph's 213 points a full bar runs from
  // 38 to 189, which leaves 4 points to the summary above (ending at 34) and to the day label
  // below (starting at 193).
  addBars(kDays, 0.42, kFooterHeight + 4);
  // The tag ties each label to its day's index in the info's lists.
  for (int i = 0; i < kDays; ++i) {
    auto header = label(regular(12), UIColorMerchant::MTDarkGrayColor(), ui::TextAlignment::Center, 2);
    header->setTag(i);
    auto footer = label(regular(11), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Center);
    footer->setTag(i);
    graphView_->addSubview(header);
    graphView_->addSubview(footer);
    barHeaderLabels_.push_back(header);
    barFooterViews_.push_back(footer);
  }
  view()->addSubview(noResultsLabel_);
  // The redemptions text needs a presenter that is not on the US API; with no presenter the sales
  // text is used. The choice is made once, at load, so the presenter has to be set before then to
  // count.
  noResultsLabel_->setText(localized(presenter() && !presenter()->isUSAPI() ? "dashboard_dashboard_redemptions_empty_message"
                                                                           : "dashboard_dashboard_sales_empty_message"));
}

void MTSalesWeekDashboardTileViewController::viewDidLayoutSubviews() {
  const auto b = view()->bounds();
  titleLabel_->setFrame(ui::Rect(16, 6, b.size.width - 56, 20));
  const double graphHeight = kHeaderHeight + kFullBarHeight + kFooterHeight + 8;
  // Sits 4 points above the view's bottom, but no higher than kGraphTop, which clears the title. A
  // view 300 high gives 300 - 213 - 4 = 83; below 247 the limit of 30 takes over.
  graphView_->setFrame(ui::Rect(8, std::max(kGraphTop, b.size.height - graphHeight - 4), b.size.width - 16, graphHeight));
  const double column = graphView_->width() / kDays;
  for (int i = 0; i < kDays; ++i) {
    barHeaderLabels_[static_cast<std::size_t>(i)]->setFrame(ui::Rect(i * column, 0, column, kHeaderHeight));
    barFooterViews_[static_cast<std::size_t>(i)]->setFrame(
        ui::Rect(i * column, graphHeight - kFooterHeight, column, kFooterHeight));
  }
  noResultsLabel_->setFrame(ui::Rect(24, graphView_->top() + kHeaderHeight + 40, b.size.width - 48, 44));
}

void MTSalesWeekDashboardTileViewController::displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) {
  view();
  if (!info) return;
  // Asked once and passed to both steps: a reset without the animation would be pointless, and an
  // animation without the reset would have nothing to reveal.
  const bool animated = !hasAlreadyBeenPresented(info);
  resetGraph(*info, animated);
  layoutGraph(info, animated);
  noResultsLabel_->setHidden(hasValues(*info));
}

// Without `reset` the texts are still refreshed, but heights, colours and alphas stay as the last
// showing left them.
void MTSalesWeekDashboardTileViewController::resetGraph(const MTDashboardInfoDO& info, bool reset) {
  const bool values = hasValues(info);
  if (reset) {
    for (const auto& height : barHeightConstraints_) height->setConstant(values ? 0 : kStubHeight);
    for (const auto& bar : barViews_) {
      bar->setBackgroundColor(values ? UIColorMerchant::MTLightVioletColor() : UIColorMerchant::MTBackgroundGrayColor());
    }
  }
  titleLabel_->setText(info.salesPeriodText);
  for (const auto& footer : barFooterViews_) {
    if (reset) footer->setAlpha(0);
    if (static_cast<std::size_t>(footer->tag()) < info.salesDays.size()) {
      footer->setText(info.salesDays[static_cast<std::size_t>(footer->tag())]);
    }
  }
  for (const auto& header : barHeaderLabels_) {
    if (reset) header->setAlpha(0);
    const auto tag = static_cast<std::size_t>(header->tag());
    // Summaries need sales values as well as an entry for the day; otherwise both kinds of text
    // are cleared so that an earlier info's summary does not linger.
    if (tag < info.salesAttributedSummaries.size() && values) {
      header->setAttributedText(info.salesAttributedSummaries[tag]);
    } else {
      header->setAttributedText(std::nullopt);
      header->setText("");
    }
  }
  // Settles the starting heights before the animation, which would otherwise begin from the old
  // ones.
  if (reset) graphView_->layoutIfNeeded();
}

// The steps are written last to first, because each one is captured by, or handed to, the step
// that runs before it.
void MTSalesWeekDashboardTileViewController::layoutGraph(const std::shared_ptr<MTDashboardInfoDO>& info,
                                                       bool animated) {
  const double scale = animated ? 1 : 0;
  const unsigned showing = ++showing_;
  std::weak_ptr<MTSalesWeekDashboardTileViewController> weak =
      std::static_pointer_cast<MTSalesWeekDashboardTileViewController>(shared_from_this());
  auto showSummaries = [weak, showing, scale](bool) {
    ui::View::animate(0.4 * scale, 0.2 * scale, ui::AnimationOption::CurveEaseIn, [weak, showing] {
      if (auto self = weak.lock(); self && self->showing_ == showing) {
        for (const auto& header : self->barHeaderLabels_) header->setAlpha(1);
      }
    });
  };
  auto growBars = [weak, showing, info, scale, showSummaries](bool) {
    auto self = weak.lock();
    // Without values this return ends the chain: the stubs keep their height and showSummaries
    // never runs, so the hidden summaries stay hidden.
    if (!self || self->showing_ != showing || !hasValues(*info)) return;
    ui::View::animate(
        0.3 * scale, 0.2 * scale, ui::AnimationOption::CurveEaseInOut,
        [weak, showing, info] {
          // Checked again here, as a newer showing may have begun since the outer check.
          auto self = weak.lock();
          if (!self || self->showing_ != showing) return;
          // Calls the base class's method, not the lambda of the same name around it.
          self->growBars(*info, kFullBarHeight);
        },
        showSummaries);
  };
  ui::View::animate(
      0.3 * scale, 0.1 * scale, ui::AnimationOption::CurveEaseIn,
      [weak, showing] {
        if (auto self = weak.lock(); self && self->showing_ == showing) {
          for (const auto& footer : self->barFooterViews_) footer->setAlpha(1);
        }
      },
      growBars);
}

std::optional<std::string> MTSalesWeekDashboardTileViewController::preferredGroupTitle() const {
  return localized("dashboard_sales_weekly");
}
