/*
 * Builds a star rating out of two identical rows of template images laid over each other, and
 * shows a value by masking the upper one. The factory builds the rows, pins them to a shared
 * content view and records the row width in a constraint. Setting a rating then only recolours the
 * rows and replaces the mask, so it can be repeated on the same view.
 */
#include "Source/feedback/Views/FiveStarsView.h"

#include <cmath>

#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"

namespace {

constexpr double kStar = 16;

// Template rendering makes the image take its view's tint, so one picture serves both rows.
std::shared_ptr<ui::View> starRow() {
  auto row = std::make_shared<ui::View>(ui::Rect(0, 0, FiveStarsView::kRowWidth, kStar));
  auto image = ui::Image::named("ic_star");
  if (image) image = image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate);
  // 80 / 5 = 16, the same as a star's side, so the stars touch without gaps and the mask's width
  // maps evenly onto them.
  const double step = FiveStarsView::kRowWidth / 5;
  for (int i = 0; i < 5; ++i) {
    auto star = std::make_shared<ui::ImageView>(ui::Rect(i * step, 0, kStar, kStar));
    star->setImage(image);
    row->addSubview(star);
  }
  return row;
}

}  // namespace

// The content is built here, not in a constructor: a view made without this call has no rows, and
// setupWithRating returns early on it.
std::shared_ptr<FiveStarsView> FiveStarsView::create() {
  auto view = std::make_shared<FiveStarsView>();
  view->loadContent();
  return view;
}

void FiveStarsView::loadContent() {
  contentView_ = std::make_shared<ui::View>();
  auto empty = starRow();
  auto full = starRow();
  contentView_->addSubview(empty);
  contentView_->addSubview(full);
  // These references are weak; the content view owns the rows as its subviews.
  empty5StarsView_ = empty;
  full5StarsView_ = full;
  for (const auto& row : {empty, full}) {
    row->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView_->addConstraints(
        ui::LayoutConstraint::constraintsWithVisualFormat("H:|[row]|", 0, {}, {{"row", row}}));
    contentView_->addConstraints(
        ui::LayoutConstraint::constraintsWithVisualFormat("V:|[row(16)]|", 0, {}, {{"row", row}}));
  }
  // The row's width: the mask is cut to the rating's share of it.
  auto width = ui::LayoutConstraint::make(empty, ui::LayoutAttribute::Width, ui::LayoutRelation::Equal, kRowWidth);
  // One width is enough: both rows are pinned to the content view's edges, so the full row follows
  // the empty one.
  empty->addConstraint(width);
  widthConstraint_ = width;

  contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(contentView_);
  addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[view]|", ui::LayoutFormat::AlignAllCenterX, {},
                                                                   {{"view", contentView_}}));
  addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[view]|", ui::LayoutFormat::AlignAllCenterY, {},
                                                                   {{"view", contentView_}}));
}

void FiveStarsView::setupWithRating(float rating) {
  auto empty = empty5StarsView();
  auto full = full5StarsView();
  if (!empty || !full) return;
  empty->setBackgroundColor(ui::Color::clear());
  full->setBackgroundColor(ui::Color::clear());
  if (contentView_) {
    contentView_->setBackgroundColor(ui::Color::clear());
    contentView_->bringSubviewToFront(full);
  }
  setBackgroundColor(ui::Color::clear());
  for (const auto& star : empty->subviews()) {
    if (std::dynamic_pointer_cast<ui::ImageView>(star)) star->setTintColor(UIColorMerchant::MTBackgroundGrayColor());
  }
  for (const auto& star : full->subviews()) {
    if (std::dynamic_pointer_cast<ui::ImageView>(star)) star->setTintColor(UIColorMerchant::MTStarOrangeColor());
  }
  // A rating out of range is the caller's fault; it shows no stars rather than an odd mask.
  const double r = std::isfinite(rating) && rating >= 0 && rating <= 5 ? rating : 0;
  const double w = widthConstraint() ? widthConstraint()->constant() : kRowWidth;
  auto mask = std::make_shared<ui::Layer>();
  // A rating of 3.5 gives 80 * 3.5 / 5 = 56 points: three whole stars (48) and half of the fourth
  // (8).
  mask->setFrame(ui::Rect(0, 0, w * r / 5, kMaskHeight));
  mask->setBackgroundColor(UIColorMerchant::MTStarOrangeColor());
  full->layer()->setMask(mask);
}
