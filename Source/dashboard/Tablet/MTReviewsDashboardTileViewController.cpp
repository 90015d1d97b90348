/*
 * Shows a review summary as four centred rows: rating, stars, count and title. viewDidLoad creates
 * them in a clear container, viewDidLayoutSubviews stacks them, customize applies the text styles
 * again, and displayInfo fills in the values. The rating reaches the screen twice, as ready-made
 * text in the label and as a number for the stars.
 */
#include "Source/dashboard/Tablet/MTReviewsDashboardTileViewController.h"

#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/Graph/KVDashboardStarsView.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/uikit/UIColorHex.h"
#include "Source/uikit/UIColorMerchant.h"

using namespace dashboard_style;

void MTReviewsDashboardTileViewController::viewDidLoad() {
  MTDashboardTileAbstractViewController::viewDidLoad();
  reviewsContainer_ = std::make_shared<ui::View>();
  reviewsContainer_->setBackgroundColor(ui::Color::clear());
  starsView_ = std::make_shared<KVDashboardStarsView>();
  starsView_->setBackgroundColor(ui::Color::clear());
  ratingLabel_ = label(light(48), UIColorMerchant::MTDarkGrayColor(), ui::TextAlignment::Center);
  reviewTitleLabel_ = label(light(18), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Center);
  reviewCountLabel_ = label(light(16), UIColorMerchant::MTDarkGrayColor(), ui::TextAlignment::Center);
  view()->addSubview(reviewsContainer_);
  // The explicit element type lets the stars view and the labels share one list; their pointer
  // types differ, so it could not be deduced.
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{ratingLabel_, starsView_, reviewCountLabel_,
                                                                        reviewTitleLabel_}) {
    reviewsContainer_->addSubview(v);
  }
}

void MTReviewsDashboardTileViewController::viewDidLayoutSubviews() {
  const auto b = view()->bounds();
  reviewsContainer_->setFrame(b);
  // Centres a block 170 high. At a height of 270 top is 50: the rating covers 50 to 114, the stars
  // 118 to 144, the count 152 to 176 and the title 182 to 210. In a lower view the rows start at 0
  // and run past the bottom edge.
  const double top = std::max(0.0, (b.size.height - 170) / 2);
  ratingLabel_->setFrame(ui::Rect(8, top, b.size.width - 16, 64));
  // The stars keep a fixed width of 150 and are centred by hand: in a view 400 wide they start at
  // 125.
  starsView_->setFrame(ui::Rect((b.size.width - 150) / 2, top + 68, 150, 26));
  reviewCountLabel_->setFrame(ui::Rect(8, top + 102, b.size.width - 16, 24));
  reviewTitleLabel_->setFrame(ui::Rect(8, top + 132, b.size.width - 16, 28));
}

// Sets the fonts and colours of viewDidLoad once more after the base has run, so the base cannot
// leave other values on these labels. Keep the two methods in agreement. The stars are not touched
// here.
void MTReviewsDashboardTileViewController::customize() {
  MTDashboardTileAbstractViewController::customize();
  ratingLabel_->setFont(light(48));
  ratingLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  reviewTitleLabel_->setFont(light(18));
  reviewTitleLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  reviewCountLabel_->setFont(light(16));
  reviewCountLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
}

void MTReviewsDashboardTileViewController::displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) {
  // Loads the view if needed, since the labels and the stars view are null until viewDidLoad has
  // run.
  view();
  // Without an info the tile keeps what it showed before.
  if (!info) return;
  for (const auto& l : {ratingLabel_, reviewCountLabel_, reviewTitleLabel_}) l->setTextAlignment(ui::TextAlignment::Center);
  ratingLabel_->setText(info->formattedReviewRating);
  // A missing rating is drawn as 0, while the label above shows whatever text the info carries for
  // it.
  starsView_->setupWithRating(info->ratingReviews.value_or(0));
  reviewCountLabel_->setText(info->formattedReviewCount);
  reviewTitleLabel_->setText(info->formattedReviewRatingTitle);
}

std::shared_ptr<ui::Image> MTReviewsDashboardTileViewController::preferredIconImage() const {
  return ui::Image::named("ic_reviews_tile_icon");
}
std::optional<std::string> MTReviewsDashboardTileViewController::preferredDescriptionTitle() const {
  return localized("dashboard_tile_customer_feedback_title");
}
std::optional<ui::Color> MTReviewsDashboardTileViewController::preferredTilePagerIndicatorColor() const {
  return UIColorHex::colorWithHexString("#FCB414");
}
std::optional<std::string> MTReviewsDashboardTileViewController::preferredGroupTitle() const {
  return localized("dashboard_tile_customer_feedback_title");
}
