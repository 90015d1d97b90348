/*
 * Places the calendar's days as pages side by side, one section per month, with a header that
 * follows the scrolling. setup() computes all frames once and stores them with the header first;
 * the query methods then filter or search that list. Each query calls setup() itself if the list
 * is not there yet, so none depends on prepareLayout() having run.
 */
#include "Source/bookings/Calendar/MTCalendarFlowLayout.h"

#include "platform/ui/CollectionView.h"

int MTCalendarFlowLayout::collumnOffset(int section) const {
  if (!collumnOffset_ || section < 0 || static_cast<std::size_t>(section) >= collumnOffset_->size()) return 0;
  return (*collumnOffset_)[static_cast<std::size_t>(section)];
}

// Runs again after each bounds change, since the layout is invalidated then, but the stored frames
// are kept.
void MTCalendarFlowLayout::prepareLayout() {
  ui::CollectionViewLayout::prepareLayout();
  if (!layoutAttributes_) setup();
}

void MTCalendarFlowLayout::setup() {
  auto collection = collectionView();
  // Leaves the list unset, so a later call tries again once there is a collection view.
  if (!collection) return;
  std::vector<ui::CollectionViewLayoutAttributes> attributes;
  // The header must stay the first element: layoutAttributesForElementsInRect() takes the front as
  // header and treats the rest as cells.
  attributes.push_back(ui::CollectionViewLayoutAttributes::forSupplementary(
      ui::kCollectionElementKindSectionHeader, ui::IndexPath::forItem(0, 0), {0, 0, kHeaderWidth, kHeaderHeight}));
  const double width = collection->bounds().width();
  const int sections = collection->numberOfSections();
  for (int section = 0; section < sections; ++section) {
    const int offset = collumnOffset(section);
    const int items = collection->numberOfItems(section);
    for (int item = 0; item < items; ++item) {
      // The offset shifts the 1st to its weekday column. With offset 3, item 5 (the 6th) has
      // position 8, so column 1 and row 1: x is 52 from the page's left edge and y is 80 + 51 =
      // 131.
      const int column = (offset + item) % 7;
      const int row = (offset + item) / 7;
      attributes.push_back(ui::CollectionViewLayoutAttributes::forCell(
          ui::IndexPath::forItem(item, section),
          {section * width + 1 + kPitch * column, kHeaderHeight + kPitch * row, kItemSize, kItemSize}));
    }
  }
  layoutAttributes_ = std::move(attributes);
}

std::vector<ui::CollectionViewLayoutAttributes> MTCalendarFlowLayout::layoutAttributesForElementsInRect(
    const ui::Rect& rect) {
  if (!layoutAttributes_) setup();
  if (!layoutAttributes_ || layoutAttributes_->empty()) return {};
  auto collection = collectionView();
  auto& header = layoutAttributes_->front();
  // Moves the header to the current scroll position on each query; the higher zIndex puts it above
  // the cells.
  header.frame = {collection ? collection->contentOffset().x : 0, 0, kHeaderWidth, kHeaderHeight};
  header.zIndex = 1;
  // The header stays in sight; of the three years of days, only those in the rect (the month in
  // sight, two while paging) get cells, which the grid reuses from month to month.
  std::vector<ui::CollectionViewLayoutAttributes> inRect{header};
  for (auto it = layoutAttributes_->begin() + 1; it != layoutAttributes_->end(); ++it) {
    if (it->frame.intersects(rect)) inRect.push_back(*it);
  }
  return inRect;
}

std::optional<ui::CollectionViewLayoutAttributes> MTCalendarFlowLayout::layoutAttributesForItem(ui::IndexPath path) {
  if (!layoutAttributes_) setup();
  if (!layoutAttributes_) return std::nullopt;
  for (const auto& attributes : *layoutAttributes_) {
    // The category has to be checked too, because the header shares index path (0, 0) with the
    // first day of the first month.
    if (attributes.category == ui::CollectionElementCategory::Cell && attributes.indexPath == path) return attributes;
  }
  return std::nullopt;
}

std::optional<ui::CollectionViewLayoutAttributes> MTCalendarFlowLayout::layoutAttributesForSupplementaryView(
    const std::string& kind, ui::IndexPath path) {
  // The empty rect is enough, as the header comes first whatever the rect; going through this call
  // also refreshes its position.
  const auto all = layoutAttributesForElementsInRect({});
  if (kind == ui::kCollectionElementKindSectionHeader && path == ui::IndexPath::forItem(0, 0) && !all.empty()) {
    return all.front();
  }
  return std::nullopt;
}

ui::Size MTCalendarFlowLayout::collectionViewContentSize() {
  auto collection = collectionView();
  if (!collection) return {};
  // One page width per section and just the visible height, so the content extends sideways only.
  return {collection->bounds().width() * collection->numberOfSections(), collection->bounds().height()};
}
