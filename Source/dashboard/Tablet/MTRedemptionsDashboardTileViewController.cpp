/*
 * Shows how much of the sold units has been redeemed: a ring with the percentage inside, and three
 * columns of counts beside it. viewDidLoad builds the labels and the ring's container, while the
 * ring itself is made later by displayCircularGraph, once displayInfo knows the fraction. The ring
 * is replaced, not updated, when the fraction changes, and fillData holds back while one is still
 * running. Subclasses vary the look through isSummary and inactiveRingColor.
 */
#include "Source/dashboard/Tablet/MTRedemptionsDashboardTileViewController.h"

#include <algorithm>

#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/Graph/KVCircularGraph.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/uikit/UIColorHex.h"
#include "Source/uikit/UIColorMerchant.h"

using namespace dashboard_style;

namespace {
// The container is twice this radius wide and high, 172, and the layout derives the ring's place
// and the columns' start from it.
constexpr double kRingRadius = 86;
constexpr double kRingInternalRadius = 52;
}  // namespace

void MTRedemptionsDashboardTileViewController::viewDidLoad() {
  MTDashboardTileAbstractViewController::viewDidLoad();
  const auto gray = UIColorMerchant::MTMediumGrayColor();
  titleLabel_ = label(semiBold(16), UIColorMerchant::MTDarkGrayColor(), ui::TextAlignment::Left, 2);
  circularGraphContainer_ = std::make_shared<ui::View>(ui::Rect(0, 0, 2 * kRingRadius, 2 * kRingRadius));
  percentageRedeemedLabel_ = label(light(44), UIColorMerchant::MTDarkGrayColor(), ui::TextAlignment::Center);
  percentageRedeemedSymbolLabel_ = label(light(20), gray);
  percentageRedeemedSymbolLabel_->setText("%");
  percentageRedeemedTitleLabel_ = label(light(13), gray, ui::TextAlignment::Center);
  redeemedLabel_ = label(light(30), UIColorMerchant::MTDarkGrayColor(), ui::TextAlignment::Center);
  remainingLabel_ = label(light(30), UIColorMerchant::MTDarkGrayColor(), ui::TextAlignment::Center);
  soldLabel_ = label(light(30), UIColorMerchant::MTDarkGrayColor(), ui::TextAlignment::Center);
  redeemedTitleLabel_ = label(light(14), gray, ui::TextAlignment::Center);
  remainingTitleLabel_ = label(light(14), gray, ui::TextAlignment::Center);
  soldTitleLabel_ = label(light(14), gray, ui::TextAlignment::Center);
  // The list type is spelled out because labels and a plain view are mixed, and a bare braced list
  // of different pointer types would not compile. The loop below holds labels only and needs no
  // such help.
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
           titleLabel_, circularGraphContainer_, redeemedLabel_, remainingLabel_, soldLabel_, redeemedTitleLabel_,
           remainingTitleLabel_, soldTitleLabel_}) {
    view()->addSubview(v);
  }
  for (const auto& v : {percentageRedeemedLabel_, percentageRedeemedSymbolLabel_, percentageRedeemedTitleLabel_}) {
    circularGraphContainer_->addSubview(v);
  }
  // The virtual call reaches a subclass's answer here because the object is fully constructed by
  // the time its view loads.
  if (isSummary()) {
    view()->setBackgroundColor(ui::Color::clear());
    circularGraphContainer_->setBackgroundColor(ui::Color::clear());
  }
}

void MTRedemptionsDashboardTileViewController::viewDidLayoutSubviews() {
  const auto bounds = view()->bounds();
  const double ringSize = 2 * kRingRadius;
  const double ringX = 24;
  // Centres the ring vertically: at a height of 300 it starts at (300 - 172) / 2 = 64. A view
  // lower than the ring pins it to the top.
  const double ringY = std::max(0.0, (bounds.size.height - ringSize) / 2);
  circularGraphContainer_->setFrame(ui::Rect(ringX, ringY, ringSize, ringSize));
  // These three frames are relative to the ring's container. The number's box is 8 narrower than
  // the ring, so its text centres at 82 instead of 86, which leaves room for the percent sign
  // starting at 112.
  percentageRedeemedLabel_->setFrame(ui::Rect(0, ringSize / 2 - 34, ringSize - 8, 52));
  percentageRedeemedSymbolLabel_->setFrame(ui::Rect(ringSize / 2 + 26, ringSize / 2 - 24, 24, 26));
  percentageRedeemedTitleLabel_->setFrame(ui::Rect(30, ringSize / 2 + 16, ringSize - 60, 18));
  const double left = ringX + ringSize + 24;
  const double right = bounds.size.width - 16;
  // The space right of the ring is split into three equal columns. At a width of 596, left is 220
  // and right is 580, so each column is 120 wide and they start at 220, 340 and 460. When there is
  // no space left the width is 0, not negative.
  const double columnWidth = std::max(0.0, (right - left) / 3);
  titleLabel_->setFrame(ui::Rect(left, 24, std::max(0.0, right - left - 24), 44));
  const double valuesTop = ringY + ringSize / 2 - 20;
  // The two arrays run in parallel: index i must name the same quantity in both, or a count would
  // stand above the wrong caption.
  const std::shared_ptr<ui::Label> values[] = {redeemedLabel_, remainingLabel_, soldLabel_};
  const std::shared_ptr<ui::Label> titles[] = {redeemedTitleLabel_, remainingTitleLabel_, soldTitleLabel_};
  for (int i = 0; i < 3; ++i) {
    values[i]->setFrame(ui::Rect(left + i * columnWidth, valuesTop, columnWidth, 40));
    titles[i]->setFrame(ui::Rect(left + i * columnWidth, valuesTop + 42, columnWidth, 20));
  }
}

// Sets only the fixed captions; the counts come from displayInfo. The labels must already exist,
// since unlike displayInfo this does not call view() first. The redeemed text is used twice,
// inside the ring and under the redeemed count.
void MTRedemptionsDashboardTileViewController::localize() {
  percentageRedeemedTitleLabel_->setText(localized("dashboard_dashboard_redemptions_redeemed"));
  soldTitleLabel_->setText(localized("dashboard_dashboard_units_sold"));
  remainingTitleLabel_->setText(localized("dashboard_dashboard_redemptions_unredeemed"));
  redeemedTitleLabel_->setText(localized("dashboard_dashboard_redemptions_redeemed"));
}

// Before the first ring exists the pointer is null and the base runs as usual. A skipped call is
// not remembered here, so new data waits for a later call.
void MTRedemptionsDashboardTileViewController::fillData() {
  // An appearance never cuts a running ring short.
  if (circularGraph_ && circularGraph_->running()) return;
  MTDashboardTileAbstractViewController::fillData();
}

void MTRedemptionsDashboardTileViewController::displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) {
  // Called for its effect: the labels written below are created in viewDidLoad, so the view has to
  // be loaded first.
  view();
  if (!info) return;
  titleLabel_->setText(info->formattedTitle);
  redeemedLabel_->setText(info->formattedUnitsRedeemed);
  remainingLabel_->setText(info->formattedUnitsRemaining);
  soldLabel_->setText(info->formattedUnitsSold);
  percentageRedeemedLabel_->setText(info->formattedPercentageRedeemed);
  // With no percentage text, the percent sign and its caption are made transparent too, so that
  // neither stands alone in the ring.
  const double alpha = info->formattedPercentageRedeemed.empty() ? 0 : 1;
  percentageRedeemedTitleLabel_->setAlpha(alpha);
  percentageRedeemedSymbolLabel_->setAlpha(alpha);
  // The ring is animated only for an info that has not been presented yet.
  const bool animated = !hasAlreadyBeenPresented(info);
  // The info holds a percentage and the ring takes a fraction: 45 becomes 0.45.
  displayCircularGraph(info->percentageRedeemed / 100.0, animated);
}

// Replaces the ring unless the one on screen already shows this fraction. Dividing the same
// percentage by 100 gives the same double each time, so the exact comparison recognises a repeat.
// A fraction of 0 is excluded from the shortcut and always gets a new ring, as does a ring that
// has lost its superview.
void MTRedemptionsDashboardTileViewController::displayCircularGraph(double fraction, bool animated) {
  if (fraction != 0 && circularGraph_ && circularGraph_->value() == fraction && circularGraph_->superview()) return;
  // The old ring has to leave the container before the pointer is overwritten, or it would stay
  // there as a second ring.
  if (circularGraph_) circularGraph_->removeFromSuperview();
  circularGraph_ = KVCircularGraph::create({0, 0}, kRingRadius, kRingInternalRadius, ui::Color::clear(),
                                           UIColorHex::colorWithHexString("#007DB5"), fraction, animated ? 2.0 : 0);
  circularGraph_->setInactiveCircleStrokeColor(inactiveRingColor());
  if (isSummary()) circularGraph_->setBackgroundColor(ui::Color::clear());
  // Index 0 puts the ring behind the percentage labels, which were added to the container in
  // viewDidLoad.
  circularGraphContainer_->insertSubview(circularGraph_, 0);
}

ui::Color MTRedemptionsDashboardTileViewController::inactiveRingColor() const {
  return UIColorMerchant::MTBackgroundGrayColor();
}

std::shared_ptr<ui::Image> MTRedemptionsDashboardTileViewController::preferredIconImage() const {
  return ui::Image::named("ic_redemptions_tile_icon");
}
std::optional<std::string> MTRedemptionsDashboardTileViewController::preferredDescriptionTitle() const {
  return localized("navigation_navigation_promotions");
}
std::optional<ui::Color> MTRedemptionsDashboardTileViewController::preferredTilePagerIndicatorColor() const {
  // The same blue as the ring's filled part in displayCircularGraph; the two are separate
  // literals, so change them together.
  return UIColorHex::colorWithHexString("#007DB5");
}
std::optional<std::string> MTRedemptionsDashboardTileViewController::preferredGroupTitle() const {
  return localized("dashboard_title_active_campaigns_summary_description");
}
