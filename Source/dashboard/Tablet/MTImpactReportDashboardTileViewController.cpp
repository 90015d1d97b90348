/*
 * Shows an impact figure above a line naming its period, centred in the tile. displayInfo() picks
 * the period by which of the three figures are present, fills both labels and, when there is data,
 * sets the subtitle. Layout places the labels as one block.
 */
#include "Source/dashboard/Tablet/MTImpactReportDashboardTileViewController.h"

#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/NumberFormatter.h"

using namespace dashboard_style;

void MTImpactReportDashboardTileViewController::viewDidLoad() {
  MTDashboardTileAbstractViewController::viewDidLoad();
  unitsLabel_ = label(light(48), UIColorMerchant::MTKolvaneGreenColor(), ui::TextAlignment::Center);
  periodLabel_ = label(light(18), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Center, 2);
  view()->addSubview(unitsLabel_);
  view()->addSubview(periodLabel_);
}

void MTImpactReportDashboardTileViewController::viewDidLayoutSubviews() {
  const auto b = view()->bounds();
  // The block is 64 + 6 + 54 = 124 high. In a tile 300 high, top is 88, the figure fills 88 to 152
  // and the period 158 to 212; in a tile lower than 124 the block starts at 0.
  const double top = std::max(0.0, (b.size.height - 124) / 2);
  unitsLabel_->setFrame(ui::Rect(16, top, b.size.width - 32, 64));
  periodLabel_->setFrame(ui::Rect(24, top + 70, b.size.width - 48, 54));
}

void MTImpactReportDashboardTileViewController::displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) {
  // Loads the view if needed, because the labels used below are created in viewDidLoad().
  view();
  // Tests presence, not value: a reported 0 is shown as a number, not as missing data.
  if (!info || (!info->impact30Days && !info->impact7Days && !info->impact1Day)) {
    unitsLabel_->setText(fixedText("- - -"));
    periodLabel_->setText(localized("impactreport_no_data_tile"));
    return;
  }
  foundation::NumberFormatter formatter(foundation::NumberFormatter::Style::Decimal);
  std::int64_t units = 0;
  // With only a day figure of 5, the tile shows 5 and yesterday's text. A 30-day figure, when
  // present, always leads to the last branch.
  if (!info->impact30Days && !info->impact7Days) {
    subtitle_ = localized("impactreport_tab_day");
    units = info->impact1Day.value_or(0);
    periodLabel_->setText(localized("impactreport_seen_on_kolvane_yesterday"));
  } else if (!info->impact30Days && !info->impact1Day) {
    subtitle_ = localized("impactreport_tab_week");
    units = info->impact7Days.value_or(0);
    periodLabel_->setText(localized("impactreport_seen_on_kolvane_week"));
  } else {
    subtitle_ = localized("impactreport_tab_month");
    units = info->impact30Days.value_or(0);
    periodLabel_->setText(localized("impactreport_seen_on_kolvane_month"));
  }
  unitsLabel_->setText(formatter.string(static_cast<long long>(units)));
}

std::shared_ptr<ui::Image> MTImpactReportDashboardTileViewController::preferredIconImage() const {
  return ui::Image::named("ic_performance");
}
std::optional<std::string> MTImpactReportDashboardTileViewController::preferredDescriptionTitle() const {
  return localized("impactreport_title");
}
std::optional<ui::Color> MTImpactReportDashboardTileViewController::preferredTilePagerIndicatorColor() const {
  return UIColorMerchant::MTKolvaneGreenColor();
}
