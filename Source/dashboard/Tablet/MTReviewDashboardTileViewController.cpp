/*
 * Builds and lays out a large text with a smaller two-line text below it, both centred. It writes
 * no texts into them itself: the subclasses do that in displayInfo through the label accessors.
 * Fonts and colours are set when the view loads and again in customize.
 */
#include "Source/dashboard/Tablet/MTReviewDashboardTileViewController.h"

#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/uikit/UIColorHex.h"
#include "Source/uikit/UIColorMerchant.h"

using namespace dashboard_style;

void MTReviewDashboardTileViewController::viewDidLoad() {
  MTDashboardTileAbstractViewController::viewDidLoad();
  reviewContainer_ = std::make_shared<ui::View>();
  reviewContainer_->setBackgroundColor(ui::Color::clear());
  reviewTiteLabel_ = label(light(48), UIColorMerchant::MTDarkGrayColor(), ui::TextAlignment::Center);
  reviewDetailLabel_ = label(light(18), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Center, 2);
  view()->addSubview(reviewContainer_);
  reviewContainer_->addSubview(reviewTiteLabel_);
  reviewContainer_->addSubview(reviewDetailLabel_);
}

void MTReviewDashboardTileViewController::viewDidLayoutSubviews() {
  const auto b = view()->bounds();
  reviewContainer_->setFrame(b);
  // The block is 124 high: 64 for the count, a gap of 6 and 54 for the detail. At a height of 224
  // top is 50, so the count covers 50 to 114 and the detail 120 to 174. A lower view starts the
  // block at 0.
  const double top = std::max(0.0, (b.size.height - 124) / 2);
  reviewTiteLabel_->setFrame(ui::Rect(8, top, b.size.width - 16, 64));
  reviewDetailLabel_->setFrame(ui::Rect(16, top + 70, b.size.width - 32, 54));
}

// Runs the base first, so the values set here win for these two labels. They repeat those in
// viewDidLoad; a change of style has to be made in both places. The labels must already exist.
void MTReviewDashboardTileViewController::customize() {
  MTDashboardTileAbstractViewController::customize();
  reviewTiteLabel_->setFont(light(48));
  reviewTiteLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  reviewDetailLabel_->setFont(light(18));
  reviewDetailLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
}

std::shared_ptr<ui::Image> MTReviewDashboardTileViewController::preferredIconImage() const {
  return ui::Image::named("ic_reviews_tile_icon");
}
std::optional<std::string> MTReviewDashboardTileViewController::preferredDescriptionTitle() const {
  return localized("dashboard_tile_customer_feedback_title");
}
std::optional<ui::Color> MTReviewDashboardTileViewController::preferredTilePagerIndicatorColor() const {
  return UIColorHex::colorWithHexString("#FCB414");
}
