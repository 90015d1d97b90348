/*
 * Computes frames for a collection's headers, cells and footers, and answers lookups of them. The
 * base class finds one element by asking the subclass for everything within the content size and
 * searching the result. The flow layout instead walks sections and items in prepareLayout, caches
 * the attributes and the content size, and serves later queries from that cache, so prepareLayout
 * must run before them. The collection view supplies bounds, insets and counts, and its delegate
 * may override sizes and spacings.
 */
#include "platform/ui/CollectionViewLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/CollectionView.h"

namespace ui {

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForItem(IndexPath p) {
  const Size s = collectionViewContentSize();
  // The floor of 1 keeps the query rectangle from being empty when the content size is zero, as it
  // is by default. The search covers whatever the subclass reports for that rectangle.
  for (auto& a : layoutAttributesForElementsInRect({0, 0, std::max(s.width, 1.0), std::max(s.height, 1.0)})) {
    if (a.category == CollectionElementCategory::Cell && a.indexPath == p) return a;
  }
  return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForSupplementaryView(
    const std::string& kind, IndexPath p) {
  const Size s = collectionViewContentSize();
  for (auto& a : layoutAttributesForElementsInRect({0, 0, std::max(s.width, 1.0), std::max(s.height, 1.0)})) {
    if (a.category == CollectionElementCategory::SupplementaryView && a.kind == kind && a.indexPath == p) return a;
  }
  return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForDecorationView(
    const std::string& kind, IndexPath p) {
  const Size s = collectionViewContentSize();
  for (auto& a : layoutAttributesForElementsInRect({0, 0, std::max(s.width, 1.0), std::max(s.height, 1.0)})) {
    if (a.category == CollectionElementCategory::DecorationView && a.kind == kind && a.indexPath == p) return a;
  }
  return std::nullopt;
}

void CollectionViewLayout::invalidateLayout() {
  // Hands this same layout back to its collection; with no living collection nothing happens.
  if (auto c = collectionView()) c->setCollectionViewLayout(shared_from_this());
}

void CollectionViewLayout::registerDecorationView(const std::string& kind,
                                                  std::function<std::shared_ptr<CollectionReusableView>()> factory) {
  decorations_.emplace_back(kind, std::move(factory));
}

std::shared_ptr<CollectionReusableView> CollectionViewLayout::makeDecorationView(const std::string& kind) const {
  for (const auto& [k, f] : decorations_) {
    // The first non-empty factory for the kind wins, so registering a kind again does not replace
    // an earlier working factory.
    if (k == kind && f) return f();
  }
  return nullptr;
}

void CollectionViewFlowLayout::prepareLayout() {
  all_.clear();
  auto cv = collectionView();
  if (!cv) return;
  auto d = cv->delegate();
  const Rect b = cv->bounds();
  preparedFor_ = b.size;
  const bool vertical = scrollDirection == ScrollDirection::Vertical;
  const EdgeInsets ci = cv->contentInset();
  // Lines run across the scrolling direction within the visible extent.
  const double across = vertical ? b.width() - ci.left - ci.right : b.height() - ci.top - ci.bottom;
  // Running edge along the scrolling direction, carried across sections. Scrolling vertically with
  // a 30 high header, top and bottom insets of 10 and three lines of 50 spaced by 10, lines start
  // at 40, 100 and 160 and the section ends at 220.
  double along = 0;
  double maxAcross = across;
  for (int s = 0; s < cv->numberOfSections(); ++s) {
    const EdgeInsets inset = d ? d->insetForSection(*cv, s).value_or(sectionInset) : sectionInset;
    const double lineSpacing = d ? d->minimumLineSpacing(*cv, s).value_or(minimumLineSpacing) : minimumLineSpacing;
    const double itemSpacing = d ? d->minimumInteritemSpacing(*cv, s).value_or(minimumInteritemSpacing)
                                 : minimumInteritemSpacing;
    const Size header = d ? d->referenceSizeForHeader(*cv, s).value_or(headerReferenceSize) : headerReferenceSize;
    const Size footer = d ? d->referenceSizeForFooter(*cv, s).value_or(footerReferenceSize) : footerReferenceSize;
    const double headerAlong = vertical ? header.height : header.width;
    if (headerAlong > 0) {
      all_.push_back(CollectionViewLayoutAttributes::forSupplementary(
          kCollectionElementKindSectionHeader, {s, 0},
          vertical ? Rect(0, along, across, headerAlong) : Rect(along, 0, headerAlong, across)));
      along += headerAlong;
    }
    along += vertical ? inset.top : inset.left;
    const double lineStart = vertical ? inset.left : inset.top;
    const double lineEnd = across - (vertical ? inset.right : inset.bottom);
    double pos = lineStart;
    double lineThickness = 0;
    const int items = cv->numberOfItems(s);
    for (int i = 0; i < items; ++i) {
      const Size size = d ? d->sizeForItem(*cv, {s, i}).value_or(itemSize) : itemSize;
      const double w = vertical ? size.width : size.height;
      const double h = vertical ? size.height : size.width;
      // The first item of a line never wraps, so an item wider than the line does not leave an
      // empty line before it. With a width of 320, no insets, 50 wide items and spacing 10, the
      // fifth ends at 290 and the sixth would end at 350, so it starts a new line. The tolerance
      // lets items that exactly fill the line stay together despite rounding.
      if (pos > lineStart && pos + w > lineEnd + 1e-6) {
        along += lineThickness + lineSpacing;
        pos = lineStart;
        lineThickness = 0;
      }
      const Rect f = vertical ? Rect(pos, along, size.width, size.height) : Rect(along, pos, size.width, size.height);
      all_.push_back(CollectionViewLayoutAttributes::forCell({s, i}, f));
      pos += w + itemSpacing;
      // The thickest item sets the line's advance; thinner ones share its starting edge.
      lineThickness = std::max(lineThickness, h);
      // pos already includes the gap after this item, so it is taken off again. An item too wide
      // for the line thereby widens the content.
      maxAcross = std::max(maxAcross, pos - itemSpacing + (vertical ? inset.right : inset.bottom));
    }
    // Closes the last line without line spacing; an empty section adds just its insets here.
    along += lineThickness + (vertical ? inset.bottom : inset.right);
    const double footerAlong = vertical ? footer.height : footer.width;
    if (footerAlong > 0) {
      all_.push_back(CollectionViewLayoutAttributes::forSupplementary(
          kCollectionElementKindSectionFooter, {s, 0},
          vertical ? Rect(0, along, across, footerAlong) : Rect(along, 0, footerAlong, across)));
      along += footerAlong;
    }
  }
  contentSize_ = vertical ? Size{maxAcross, along} : Size{along, maxAcross};
}

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(const Rect& rect) {
  std::vector<CollectionViewLayoutAttributes> out;
  for (const auto& a : all_) {
    // Zero-sized items cover no area, so they are matched by their origin instead.
    if (a.frame.intersects(rect) || (a.frame.isEmpty() && rect.contains(a.frame.origin))) out.push_back(a);
  }
  return out;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItem(IndexPath p) {
  for (const auto& a : all_) {
    if (a.category == CollectionElementCategory::Cell && a.indexPath == p) return a;
  }
  return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryView(
    const std::string& kind, IndexPath p) {
  for (const auto& a : all_) {
    if (a.category == CollectionElementCategory::SupplementaryView && a.kind == kind && a.indexPath == p) return a;
  }
  return std::nullopt;
}

bool CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) {
  // Frames depend on the bounds' size, not their origin, so plain scrolling keeps the cached
  // layout.
  return !(newBounds.size == preparedFor_);
}

}  // namespace ui
