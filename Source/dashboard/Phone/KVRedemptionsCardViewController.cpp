/*
 * Shows how many units were sold and redeemed, with the redeemed share as a number inside a ring,
 * and opens the deals on a tap. A reload draws the info at hand, asks the deal client for a
 * summary and draws the info it returns. displayInfo turns the counts into texts and a fraction,
 * and displayCircularGraph replaces the ring when that fraction calls for it. The percentage label
 * is also the ring's parent view, so the two move together.
 */
#include "Source/dashboard/Phone/KVRedemptionsCardViewController.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/dashboard/Graph/KVCircularGraph.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/dashboard/Module/MTDashboardTilePresenter.h"
#include "Source/dashboard/Tracking/KVDashboardTracking.h"
#include "Source/shell/KVFormat.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorHex.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/NumberFormatter.h"

using namespace dashboard_style;

void KVRedemptionsCardViewController::viewDidLoad() {
  KVDashboardCardViewController::viewDidLoad();
  const auto gray = UIColorMerchant::MTMediumGrayColor();
  percentageRedeemedLabel_ = label(light(19), gray, ui::TextAlignment::Center);
  soldLabel_ = label(light(30), gray, ui::TextAlignment::Center);
  redeemedLabel_ = label(light(30), gray, ui::TextAlignment::Center);
  soldTitleLabel_ = label(light(14), gray, ui::TextAlignment::Center);
  redeemedTitleLabel_ = label(light(14), gray, ui::TextAlignment::Center);
  redemptionInfoButton_ = ui::Button::create();
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
           percentageRedeemedLabel_, soldLabel_, redeemedLabel_, soldTitleLabel_, redeemedTitleLabel_}) {
    innerView()->addSubview(v);
  }
}

void KVRedemptionsCardViewController::layoutCard(const ui::Rect& b) {
  const double h = b.size.height;
  // A box 146 wide and 144 high, centred vertically. It is larger than the text needs because the
  // ring is placed inside it.
  percentageRedeemedLabel_->setFrame(ui::Rect(8, (h - 144) / 2, 146, 144));
  const double left = 160;
  // The two count columns share what is left of the card: with a width of 320 each gets (320 - 160
  // - 8) / 2 = 76. On a card narrower than 168 the width stops at 0 instead of turning negative.
  const double column = std::max(0.0, (b.size.width - left - 8) / 2);
  soldLabel_->setFrame(ui::Rect(left, h / 2 - 34, column, 40));
  soldTitleLabel_->setFrame(ui::Rect(left, h / 2 + 8, column, 20));
  redeemedLabel_->setFrame(ui::Rect(left + column, h / 2 - 34, column, 40));
  redeemedTitleLabel_->setFrame(ui::Rect(left + column, h / 2 + 8, column, 20));
}

void KVRedemptionsCardViewController::localize() {
  KVDashboardCardViewController::localize();
  // Only the two captions are set here, since their text does not depend on the data. The other
  // labels belong to displayInfo.
  soldTitleLabel_->setText(localized("dashboard_dashboard_units_sold"));
  redeemedTitleLabel_->setText(localized("dashboard_dashboard_redemptions_redeemed"));
}

void KVRedemptionsCardViewController::customize() {
  KVDashboardCardViewController::customize();
  const auto gray = UIColorMerchant::MTMediumGrayColor();
  percentageRedeemedLabel_->setFont(light(19));
  percentageRedeemedLabel_->setTextColor(gray);
  for (const auto& l : {soldLabel_, redeemedLabel_}) {
    l->setFont(light(30));
    l->setTextColor(gray);
  }
  for (const auto& l : {soldTitleLabel_, redeemedTitleLabel_}) {
    l->setFont(light(14));
    l->setTextColor(gray);
  }
  // Enabled whatever the figures are, because the deals can be opened without any sales.
  setCardEnabled(true);
}

void KVRedemptionsCardViewController::reloadDisplays() {
  displayInfo(dashboardInfo());
  loadingData(true);
  std::weak_ptr<KVRedemptionsCardViewController> weak =
      std::static_pointer_cast<KVRedemptionsCardViewController>(shared_from_this());
  // The error is ignored and the returned info is drawn as it is, so a null info shows dashes. The
  // weak pointer allows the card to be destroyed before the answer.
  KVAPI::dealClient()->getSummaryForDashboard(dashboardInfo(), [weak](const std::shared_ptr<KVDashboardInfo>& info,
                                                                      const auto&) {
    if (auto self = weak.lock()) {
      self->displayInfo(info);
      self->loadingData(false);
    }
  });
}

void KVRedemptionsCardViewController::displayInfo(const std::shared_ptr<KVDashboardInfo>& info) {
  view();
  if (!info) {
    for (const auto& l : {soldLabel_, redeemedLabel_, percentageRedeemedLabel_}) l->setText(fixedText("--"));
    // The ring leaves the screen but the pointer is kept, so a non-null circularGraph_ does not
    // mean a visible ring. That is why displayCircularGraph also checks the superview.
    if (circularGraph_) circularGraph_->removeFromSuperview();
    return;
  }
  const auto sold = info->unitsSold();
  // Handled apart so that a percentage is worked out only when at least one unit was sold. This
  // case shows real zeros, unlike the dashes for a missing info.
  if (sold < 1) {
    soldLabel_->setText(fixedText("0"));
    redeemedLabel_->setText(fixedText("0"));
    percentageRedeemedLabel_->setText(fixedText("0%"));
    displayCircularGraph(0);
    return;
  }
  const int percentage = MTDashboardTilePresenter::percentageRedeemed(info->unitsReedemedValue(), sold);
  foundation::NumberFormatter formatter(foundation::NumberFormatter::Style::Decimal);
  soldLabel_->setText(formatter.string(static_cast<long long>(sold)));
  redeemedLabel_->setText(formatter.string(static_cast<long long>(info->unitsReedemedValue())));
  percentageRedeemedLabel_->setText(KVFormat::format("%d%%", {percentage}));
  // Dividing by 100.0 keeps the fraction: 45 gives 0.45, while integer division would give 0 for
  // anything below 100.
  displayCircularGraph(percentage / 100.0);
}

void KVRedemptionsCardViewController::displayCircularGraph(double fraction) {
  // Keeps a ring that already shows this fraction, so a reload with unchanged figures does not
  // start it again. The exact comparison works because the same whole percentage gives the same
  // double. A fraction of 0 builds a new ring each time.
  if (fraction != 0 && circularGraph_ && circularGraph_->value() == fraction && circularGraph_->superview()) return;
  // Without this the old ring would stay in the label underneath the new one.
  if (circularGraph_) circularGraph_->removeFromSuperview();
  // The fraction as the duration: the ring always grows by a hundredth of a turn per tick.
  circularGraph_ = KVCircularGraph::create({11, 10}, 62, 35, ui::Color::clear(),
                                           UIColorHex::colorWithHexString("#007DB5"), fraction, fraction);
  circularGraph_->setInactiveCircleStrokeColor(UIColorMerchant::MTBackgroundGrayColor());
  // The ring lies on top of the percentage text, so its background has to be clear for the number
  // to be readable.
  circularGraph_->setBackgroundColor(ui::Color::clear());
  percentageRedeemedLabel_->addSubview(circularGraph_);
}

void KVRedemptionsCardViewController::defaultAction() {
  // Tracking reports the texts as shown, so it follows the label formatting, including "45%" with
  // its percent sign.
  KVDashboardTracking::dashboardCampaignTileClickWithData({{"percent_redeem", orNA(percentageRedeemedLabel_->text())},
                                                           {"count_redeemed", orNA(redeemedLabel_->text())},
                                                           {"count_sold", orNA(soldLabel_->text())}});
  Tracking::GASendEventWithCategory("DASHBOARD", "REDEMPTION_CLICK", std::nullopt, std::nullopt);
  pushModule("MTDealsPresenter");
}
