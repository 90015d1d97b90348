/*
 * Shows one payment as a large amount with a status or date line beneath it. viewDidLoad builds
 * the two labels inside a clear container, viewDidLayoutSubviews places them, and displayInfo
 * fills them from the info object. The labels must exist before displayInfo writes to them, which
 * is why it calls view() first. The preferred... methods supply the icon, titles and colour that
 * go with the tile.
 */
#include "Source/dashboard/Tablet/MTPaymentsDashboardTileViewController.h"

#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/Data/MTLastPaymentText.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/uikit/UIColorMerchant.h"

using namespace dashboard_style;

void MTPaymentsDashboardTileViewController::viewDidLoad() {
  MTDashboardTileAbstractViewController::viewDidLoad();
  paymentContainer_ = std::make_shared<ui::View>();
  paymentContainer_->setBackgroundColor(ui::Color::clear());
  paymentLabel_ = label(light(40), UIColorMerchant::MTDarkGrayColor());
  // A long amount shrinks to fit its single line, down to half the font size, so 40 becomes 20 at
  // the smallest.
  paymentLabel_->setAdjustsFontSizeToFitWidth(true);
  paymentLabel_->setMinimumScaleFactor(0.5);
  paymentTitleLabel_ = label(light(16), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Left, 2);
  view()->addSubview(paymentContainer_);
  paymentContainer_->addSubview(paymentLabel_);
  paymentContainer_->addSubview(paymentTitleLabel_);
}

void MTPaymentsDashboardTileViewController::viewDidLayoutSubviews() {
  const auto b = view()->bounds();
  paymentContainer_->setFrame(b);
  // Centres a block 110 high: at a height of 210 top is 50, the amount covers 50 to 106 and the
  // title 110 to 158. In a view lower than 110 the block starts at 0 instead of moving above the
  // edge.
  const double top = std::max(0.0, (b.size.height - 110) / 2);
  paymentLabel_->setFrame(ui::Rect(24, top, b.size.width - 48, 56));
  paymentTitleLabel_->setFrame(ui::Rect(24, top + 60, b.size.width - 48, 48));
}

void MTPaymentsDashboardTileViewController::displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) {
  view();
  // A null info leaves the texts of the previous call in place.
  if (!info) return;
  paymentLabel_->setText(info->formattedPaymentAmount);
  // Both labels take the same alignment, so the amount and its line stay in step.
  const auto alignment = info->tileIsWeighty ? ui::TextAlignment::Center : ui::TextAlignment::Left;
  paymentLabel_->setTextAlignment(alignment);
  paymentTitleLabel_->setTextAlignment(alignment);
  // Only the second line depends on hasPayments; the amount is set in either case.
  if (info->hasPayments) {
    paymentTitleLabel_->setText(MTLastPaymentText::titleForStatus(info->paymentStatus, info->formattedPaymentsDate,
                                                                  "dashboard_tile_payments_payment_date"));
  } else {
    paymentTitleLabel_->setText(localized("dashboard_dashboard_no_payments"));
  }
}

std::shared_ptr<ui::Image> MTPaymentsDashboardTileViewController::preferredIconImage() const {
  auto image = ui::Image::named("ic_payments_tile_icon");
  // Template mode drops the image's own colours so that it is drawn in the tint colour; an image
  // that was not found is returned as null.
  return image ? image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : image;
}
std::optional<std::string> MTPaymentsDashboardTileViewController::preferredDescriptionTitle() const {
  return localized("navigation_navigation_payments");
}
std::optional<ui::Color> MTPaymentsDashboardTileViewController::preferredTilePagerIndicatorColor() const {
  return UIColorMerchant::MTPinkPurpleColor();
}
std::optional<std::string> MTPaymentsDashboardTileViewController::preferredGroupTitle() const {
  return localized("dashboard_tile_payments_description");
}
