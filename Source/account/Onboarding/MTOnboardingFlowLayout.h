#pragma once

#include <vector>

#include "platform/ui/CollectionViewLayout.h"

// Places the tour: each page centred in a slot as wide as the view (700 × 680 pt on the tablet,
// the whole view on the phone), and one header over them that stays in place while they scroll.
class MTOnboardingFlowLayout : public ui::CollectionViewFlowLayout {
 public:
  MTOnboardingFlowLayout();

  void setup();
  void prepareLayout() override;
  void setupLayoutAttributes();
  std::vector<ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const ui::Rect& rect) override;
  std::optional<ui::CollectionViewLayoutAttributes> layoutAttributesForItem(ui::IndexPath p) override;
  std::optional<ui::CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(const std::string& kind,
                                                                                          ui::IndexPath p) override;
  // Where the view rests after its size changed: the kept page. (The scrolling's own, with a
  // velocity, stays the base class's.)
  using ui::CollectionViewFlowLayout::targetContentOffsetForProposedContentOffset;
  ui::Point targetContentOffsetForProposedContentOffset(ui::Point proposed);
  bool shouldInvalidateLayoutForBoundsChange(const ui::Rect&) override { return true; }
  ui::Size collectionViewContentSize() override;

  ui::Size itemSize() const { return {itemWidth(), itemHeight()}; }
  double itemWidth() const;
  double itemHeight() const;
  double horizontalMargin() const;
  double verticalMargin() const;
  double collectionViewWidth() const;
  // 325 pt in portrait (the view taller than wide), 225 pt otherwise.
  double headerHeight() const;
  bool isPortraitMode() const;

  // The page to keep in view across a rotation.
  int page() const { return page_; }
  void setPage(int page) { page_ = page; }
  const std::vector<ui::CollectionViewLayoutAttributes>& layoutAttributes() const { return layoutAttributes_; }

 private:
  ui::Rect collectionViewFrame() const;
  int page_ = 0;
  std::vector<ui::CollectionViewLayoutAttributes> layoutAttributes_;
};
