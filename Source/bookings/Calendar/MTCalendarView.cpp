/*
 * Builds the fixed-size surface of the month grid: a horizontally paging collection with two
 * hairline dividers over it. Construction only stores the column offsets; the subviews exist once
 * the setup step has run on the shared object. The data source and delegate are attached from
 * outside and detached again on destruction.
 */
#include "Source/bookings/Calendar/MTCalendarView.h"

#include "Source/bookings/Calendar/MTCalendarDayCollectionViewCell.h"
#include "Source/bookings/Calendar/MTCalendarHeaderReusableView.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIViewExtensions.h"

MTCalendarView::MTCalendarView(std::optional<std::vector<int>> collumnOffsets)
    : ui::View(ui::Rect{0, 0, kWidth, kHeight}), collumnOffsets_(std::move(collumnOffsets)) {}

std::shared_ptr<MTCalendarView> MTCalendarView::create(std::optional<std::vector<int>> collumnOffsets) {
  auto view = std::make_shared<MTCalendarView>(std::move(collumnOffsets));
  view->setupWithColumnOffset();
  return view;
}

void MTCalendarView::setupWithColumnOffset() {
  setBackgroundColor(ui::Color::white());
  setClipsToBounds(true);
  layout_ = std::make_shared<MTCalendarFlowLayout>(collumnOffsets_);
  collectionView_ = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, kWidth, kHeight}, layout_);
  collectionView_->setPagingEnabled(true);
  collectionView_->setBackgroundColor(ui::Color::clear());
  collectionView_->setAlwaysBounceVertical(false);
  collectionView_->setAlwaysBounceHorizontal(true);
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setAccessibilityIdentifier("calendar_grid");
  addSubview(collectionView_);
  const double px = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  // Added after the collection so that it lies over the cells. With px at 0.5 the line runs from x
  // 359.5 to the right edge at 360, inside the clipped bounds.
  auto vertical = std::make_shared<ui::View>(ui::Rect{kWidth - px, 0, px, kHeight});
  vertical->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  addSubview(vertical);
  horizontalDividerLineView_ = std::make_shared<ui::View>(ui::Rect{0, kHeight - px, kWidth, px});
  horizontalDividerLineView_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  addSubview(horizontalDividerLineView_);
  collectionView_->registerCell(MTCalendarDayCollectionViewCell::reuseIdentifier(),
                                [] { return MTCalendarDayCollectionViewCell::create(); });
  collectionView_->registerSupplementaryView(ui::kCollectionElementKindSectionHeader,
                                             MTCalendarHeaderReusableView::reuseIdentifier(),
                                             [] { return MTCalendarHeaderReusableView::create(); });
}

MTCalendarView::~MTCalendarView() {
  // collectionView() hands out shared ownership, so the collection can outlive this view; cut off
  // here, it no longer calls its data source or delegate.
  collectionView_->setDataSource(nullptr);
  collectionView_->setDelegate(nullptr);
}

// Alpha hides the line but leaves it in the view tree, so the modes can be switched back and
// forth.
void MTCalendarView::setPortraitMode() { horizontalDividerLineView_->setAlpha(1); }
void MTCalendarView::setLandscapeMode() { horizontalDividerLineView_->setAlpha(0); }
