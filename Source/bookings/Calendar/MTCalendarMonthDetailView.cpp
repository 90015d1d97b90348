/*
 * Sets up the scrolling list of days and keeps its bottom inset in step with the number of rows in
 * the last day. create() registers the row, placeholder and heading types under their reuse
 * identifiers, so a controller can dequeue them once it has become the data source. The controller
 * then reports the last day's row count, and the inset is recomputed from that count and the
 * list's height, both then and on every layout pass.
 */
#include "Source/bookings/Calendar/MTCalendarMonthDetailView.h"

#include "Source/bookings/Calendar/MTCalendarMonthDetailCollectionViewCell.h"
#include "Source/bookings/Calendar/MTCalendarMonthDetailPlaceholderCollectionViewCell.h"
#include "Source/bookings/Calendar/MTCalendarMonthDetailSectionHeaderReusableview.h"
#include "platform/ui/ImageView.h"

namespace A = ui::Autoresizing;

MTCalendarMonthDetailView::MTCalendarMonthDetailView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<MTCalendarMonthDetailView> MTCalendarMonthDetailView::create(const ui::Rect& frame) {
  auto view = std::make_shared<MTCalendarMonthDetailView>(frame);
  view->setBackgroundColor(ui::Color::clear());
  view->layout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  view->layout_->minimumInteritemSpacing = 0;
  view->layout_->minimumLineSpacing = kLineSpacing;
  view->layout_->headerReferenceSize = {0, kHeaderHeight};
  // Rows are the list's width less 20, centred.
  view->layout_->sectionInset = {0, 10, 0, 10};
  view->collectionView_ = std::make_shared<ui::CollectionView>(view->bounds(), view->layout_);
  view->collectionView_->setBackgroundColor(ui::Color::clear());
  view->collectionView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  view->collectionView_->setAlwaysBounceVertical(true);
  view->collectionView_->setAccessibilityIdentifier("calendar_month_list");
  view->collectionView_->registerCell(MTCalendarMonthDetailCollectionViewCell::kReuseIdentifier,
                                      [] { return MTCalendarMonthDetailCollectionViewCell::create(); });
  view->collectionView_->registerCell(MTCalendarMonthDetailPlaceholderCollectionViewCell::kReuseIdentifier,
                                      [] { return MTCalendarMonthDetailPlaceholderCollectionViewCell::create(); });
  view->collectionView_->registerSupplementaryView(
      ui::kCollectionElementKindSectionHeader, MTCalendarMonthDetailSectionHeaderReusableview::kReuseIdentifier,
      [] { return MTCalendarMonthDetailSectionHeaderReusableview::create(); });
  view->addSubview(view->collectionView_);
  // The bar's drop shadow over the top of the list.
  auto shadow = std::make_shared<ui::View>(ui::Rect{0, 0, view->bounds().width(), 3});
  shadow->setBackgroundColor(ui::Color::rgba(0, 0, 0, 0.06));
  shadow->setAutoresizingMask(A::FlexibleWidth);
  // The strip lies over the list, so it must let touches through to the rows beneath it.
  shadow->setUserInteractionEnabled(false);
  view->addSubview(shadow);
  return view;
}

// The fewer rows the last day has, the more empty space is needed below it. Each row counts 120
// plus 10 spacing, and 35 more is taken off. For a height of 600, one row leaves 600 - 165 = 435,
// two leave 600 - 260 - 35 = 305 and four leave 45. Five rows need 650, more than the height, so
// the fixed 97 applies, as it does when no count has been set.
double MTCalendarMonthDetailView::bottomInsetFor(std::uint32_t n, double height) {
  const double row = MTCalendarMonthDetailCollectionViewCell::kDefaultHeight;
  if (n == 0) return 97;
  if (n == 1) return height - 165;
  const double rows = n * row + n * kLineSpacing;
  if (rows > height) return 97;
  return height - rows - 35;
}

void MTCalendarMonthDetailView::setNumberOfElementsInLastSection(std::uint32_t count) {
  numberOfElementsInLastSection_ = count;
  updateContentInset();
}

void MTCalendarMonthDetailView::updateContentInset() {
  collectionView_->setContentInset(
      {10, 0, bottomInsetFor(numberOfElementsInLastSection_, collectionView_->bounds().height()), 0});
}

void MTCalendarMonthDetailView::layoutSubviews() {
  updateContentInset();
  ui::View::layoutSubviews();
  collectionView_->setFrame(bounds());
}
