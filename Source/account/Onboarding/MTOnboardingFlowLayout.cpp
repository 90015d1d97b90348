/*
 * Computes the frames of a horizontally paged tour itself. prepareLayout rebuilds
 * layoutAttributes_ with the header first and then one entry per page, an order the queries rely
 * on. The header's real frame is set at query time from the current scroll offset. Since every
 * bounds change invalidates the layout, scrolling brings the queries round again and the header
 * follows.
 */
#include "Source/account/Onboarding/MTOnboardingFlowLayout.h"

#include <cmath>

#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"

namespace {
constexpr double kTabletItemWidth = 700;
constexpr double kTabletItemHeight = 680;
constexpr double kPortraitHeaderHeight = 325;
constexpr double kLandscapeHeaderHeight = 225;

bool isPad() { return ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad; }
}  // namespace

MTOnboardingFlowLayout::MTOnboardingFlowLayout() { setup(); }

void MTOnboardingFlowLayout::setup() {
  scrollDirection = ui::ScrollDirection::Horizontal;
  // In the constructor no collection view is attached yet, so this starts with the landscape
  // height; setupLayoutAttributes sets it again from the real frame.
  headerReferenceSize = {1, headerHeight()};
  minimumLineSpacing = 0;
  minimumInteritemSpacing = 0;
  layoutAttributes_.clear();
}

ui::Rect MTOnboardingFlowLayout::collectionViewFrame() const {
  auto view = collectionView();
  return view ? view->frame() : ui::Rect{};
}

double MTOnboardingFlowLayout::collectionViewWidth() const { return collectionViewFrame().width(); }

bool MTOnboardingFlowLayout::isPortraitMode() const {
  const auto frame = collectionViewFrame();
  // A square view, or an empty frame, counts as landscape.
  return frame.height() > frame.width();
}

double MTOnboardingFlowLayout::headerHeight() const {
  return isPortraitMode() ? kPortraitHeaderHeight : kLandscapeHeaderHeight;
}

double MTOnboardingFlowLayout::itemWidth() const { return isPad() ? kTabletItemWidth : collectionViewFrame().width(); }

double MTOnboardingFlowLayout::itemHeight() const {
  return isPad() ? kTabletItemHeight : collectionViewFrame().height();
}

double MTOnboardingFlowLayout::horizontalMargin() const {
  // On a tablet view 1024 wide this is (1024 - 700) / 2 = 162. On the phone the item is as wide as
  // the view, so it is 0. A tablet view narrower than 700 gives a negative margin, and the page
  // overhangs evenly on both sides.
  return std::round((collectionViewFrame().width() - itemWidth()) * 0.5);
}

double MTOnboardingFlowLayout::verticalMargin() const {
  return std::round((collectionViewFrame().height() - itemHeight()) * 0.5);
}

void MTOnboardingFlowLayout::prepareLayout() {
  ui::CollectionViewFlowLayout::prepareLayout();
  setupLayoutAttributes();
}

void MTOnboardingFlowLayout::setupLayoutAttributes() {
  layoutAttributes_.clear();
  headerReferenceSize = {1, headerHeight()};
  // Added even when there are no pages, so after a prepare the vector has a front element. The
  // empty frame is a placeholder that layoutAttributesForElementsInRect replaces.
  layoutAttributes_.push_back(ui::CollectionViewLayoutAttributes::forSupplementary(
      ui::kCollectionElementKindSectionHeader, ui::IndexPath::forItem(0, 0), ui::Rect{}));
  auto view = collectionView();
  const int items = view && view->numberOfSections() > 0 ? view->numberOfItems(0) : 0;
  double x = horizontalMargin();
  for (int i = 0; i < items; ++i) {
    layoutAttributes_.push_back(ui::CollectionViewLayoutAttributes::forCell(
        ui::IndexPath::forItem(i, 0), ui::Rect{x, verticalMargin(), itemWidth(), itemHeight()}));
    // Steps by the view's width, not the item's, to give each page its own slot: at 1024 the pages
    // start at 162, 1186 and 2210.
    x += collectionViewWidth();
  }
}

std::vector<ui::CollectionViewLayoutAttributes> MTOnboardingFlowLayout::layoutAttributesForElementsInRect(
    const ui::Rect& rect) {
  // Before the first prepare there is no header, and front() on an empty vector would be
  // undefined.
  if (layoutAttributes_.empty()) return {};
  auto view = collectionView();
  const double offset = view ? view->contentOffset().x : 0;
  auto& header = layoutAttributes_.front();
  // Moving the header to the scroll offset cancels the scrolling, so it appears fixed over the
  // pages.
  header.frame = ui::Rect{offset, 0, collectionViewWidth(), headerHeight()};
  header.zIndex = 1;
  // The header stays in sight; pages get cells only while in the rect.
  std::vector<ui::CollectionViewLayoutAttributes> inRect{header};
  for (auto it = layoutAttributes_.begin() + 1; it != layoutAttributes_.end(); ++it) {
    if (it->frame.intersects(rect)) inRect.push_back(*it);
  }
  return inRect;
}

std::optional<ui::CollectionViewLayoutAttributes> MTOnboardingFlowLayout::layoutAttributesForItem(ui::IndexPath p) {
  for (const auto& attributes : layoutAttributes_) {
    if (attributes.category == ui::CollectionElementCategory::Cell && attributes.indexPath == p) return attributes;
  }
  return std::nullopt;
}

std::optional<ui::CollectionViewLayoutAttributes> MTOnboardingFlowLayout::layoutAttributesForSupplementaryView(
    const std::string& kind, ui::IndexPath p) {
  if (kind != ui::kCollectionElementKindSectionHeader || p != ui::IndexPath::forItem(0, 0)) return std::nullopt;
  // The empty rect is enough because the header is returned whatever the rect. Going through this
  // call also refreshes its frame for the current offset.
  auto all = layoutAttributesForElementsInRect({});
  if (all.empty()) return std::nullopt;
  return all.front();
}

ui::Point MTOnboardingFlowLayout::targetContentOffsetForProposedContentOffset(ui::Point proposed) {
  // The proposed x is ignored because it belongs to the old width. Page 2 rests at 2048 in a 1024
  // wide view but at 1536 after turning to 768; keeping 2048 would stop between two pages.
  return {page_ * collectionViewWidth(), proposed.y};
}

ui::Size MTOnboardingFlowLayout::collectionViewContentSize() {
  const double height = collectionViewFrame().height();
  if (layoutAttributes_.empty()) return {0, height};
  // The right margin after the last page completes its slot: with three pages at 1024, 2210 + 700
  // + 162 = 3072, exactly three view widths.
  return {layoutAttributes_.back().frame.x() + itemWidth() + horizontalMargin(), height};
}
