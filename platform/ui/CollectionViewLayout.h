/*
 * Declares how a collection's elements are described and placed. A layout produces attributes,
 * each tying a category, kind and index path to a frame, and the collection view uses them to
 * place views. The base class supplies defaults and generic lookups built on the virtual content
 * size and rectangle queries, so a subclass can override just those. The flow layout fills a cache
 * in prepareLayout and answers from it until the next preparation.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace ui {

// Forward declarations suffice here and avoid a circular include, since CollectionView.h includes
// this header.
class CollectionView;
class CollectionReusableView;

inline constexpr const char* kCollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* kCollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

enum class CollectionElementCategory { Cell, SupplementaryView, DecorationView };

// Where one element of a collection goes.
struct CollectionViewLayoutAttributes {
  CollectionElementCategory category = CollectionElementCategory::Cell;
  std::string kind;  // supplementary and decoration views
  // Not unique by itself: the flow layout gives a section's header, footer and first cell the same
  // path {s, 0}, so lookups also compare category and, except for cells, kind.
  IndexPath indexPath;
  Rect frame;
  double alpha = 1;
  bool hidden = false;
  int zIndex = 0;
  AffineTransform transform;
  // Sets just the identity and frame; alpha, visibility, order and transform keep their defaults
  // until the caller changes them.
  static CollectionViewLayoutAttributes make(CollectionElementCategory c, std::string kind, IndexPath p, Rect frame) {
    CollectionViewLayoutAttributes a;
    a.category = c;
    a.kind = std::move(kind);
    a.indexPath = p;
    a.frame = frame;
    return a;
  }
  static CollectionViewLayoutAttributes forCell(IndexPath p, Rect frame) {
    return make(CollectionElementCategory::Cell, {}, p, frame);
  }
  static CollectionViewLayoutAttributes forSupplementary(std::string kind, IndexPath p, Rect frame) {
    return make(CollectionElementCategory::SupplementaryView, std::move(kind), p, frame);
  }
  static CollectionViewLayoutAttributes forDecoration(std::string kind, IndexPath p, Rect frame) {
    return make(CollectionElementCategory::DecorationView, std::move(kind), p, frame);
  }
};

// Places a collection's elements. Subclasses answer the content size and the attributes;
// the collection asks prepareLayout after each invalidation.
class CollectionViewLayout : public std::enable_shared_from_this<CollectionViewLayout> {
 public:
  virtual ~CollectionViewLayout() = default;
  // Null when no collection is attached or it has been destroyed, so callers must check.
  std::shared_ptr<CollectionView> collectionView() const { return collectionView_.lock(); }

  virtual void prepareLayout() {}
  virtual Size collectionViewContentSize() { return {}; }
  virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) {
    (void)rect;
    return {};
  }
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(IndexPath p);
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(const std::string& kind,
                                                                                             IndexPath p);
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForDecorationView(const std::string& kind,
                                                                                          IndexPath p);
  virtual bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) { (void)newBounds; return false; }
  // CollectionView forwards its scroll target here; an override can shift where scrolling comes to
  // rest, for example to snap to an item.
  virtual Point targetContentOffsetForProposedContentOffset(Point proposed, Point velocity) {
    (void)velocity;
    return proposed;
  }

  // With a collection attached, this object must be owned by a shared_ptr, because
  // shared_from_this is used.
  void invalidateLayout();
  // Decoration views by kind.
  void registerDecorationView(const std::string& kind, std::function<std::shared_ptr<CollectionReusableView>()> factory);
  std::shared_ptr<CollectionReusableView> makeDecorationView(const std::string& kind) const;

 private:
  // Lets the collection set the private back pointer, which has no public setter.
  friend class CollectionView;
  // Weak because the collection holds its layout by shared_ptr; a strong pointer back would keep
  // both alive forever.
  std::weak_ptr<CollectionView> collectionView_;
  std::vector<std::pair<std::string, std::function<std::shared_ptr<CollectionReusableView>()>>> decorations_;
};

enum class ScrollDirection { Vertical = 0, Horizontal = 1 };

// Items in lines (rows when scrolling vertically), sections one after another, with headers
// and footers; sizes and spacings from the properties or the flow delegate.
class CollectionViewFlowLayout : public CollectionViewLayout {
 public:
  // Assigning these properties does not redo the layout by itself; the values are read at the next
  // prepareLayout.
  ScrollDirection scrollDirection = ScrollDirection::Vertical;
  Size itemSize{50, 50};
  double minimumLineSpacing = 10;
  // Used as the exact gap between neighbours: space left over at the end of a line is not shared
  // out among its items.
  double minimumInteritemSpacing = 10;
  EdgeInsets sectionInset;
  Size headerReferenceSize;
  Size footerReferenceSize;

  void prepareLayout() override;
  Size collectionViewContentSize() override { return contentSize_; }
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(IndexPath p) override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(const std::string& kind,
                                                                                     IndexPath p) override;
  bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) override;

 private:
  // Kept in section order: header, cells by item, then footer, with headers and footers present
  // when their extent is above zero.
  std::vector<CollectionViewLayoutAttributes> all_;
  Size contentSize_;
  // Bounds size at the last preparation, compared with new bounds to detect a resize.
  Size preparedFor_;
};

}  // namespace ui
