#pragma once

#include <optional>
#include <vector>

#include "platform/ui/CollectionViewLayout.h"

// The month pages: day cells of 50 × 50 on a 51-point pitch in seven columns, each month's first
// day in its column, and one header floating over the page in view. The cell frames are computed
// once, for the width at the first layout.
class MTCalendarFlowLayout : public ui::CollectionViewLayout {
 public:
  static constexpr double kHeaderWidth = 360;
  static constexpr double kHeaderHeight = 80;
  static constexpr double kItemSize = 50;
  static constexpr double kPitch = 51;

  explicit MTCalendarFlowLayout(std::optional<std::vector<int>> collumnOffsets = std::nullopt)
      : collumnOffset_(std::move(collumnOffsets)) {}

  void prepareLayout() override;
  std::vector<ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const ui::Rect& rect) override;
  std::optional<ui::CollectionViewLayoutAttributes> layoutAttributesForItem(ui::IndexPath path) override;
  std::optional<ui::CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(const std::string& kind,
                                                                                         ui::IndexPath path) override;
  bool shouldInvalidateLayoutForBoundsChange(const ui::Rect&) override { return true; }
  ui::Size collectionViewContentSize() override;
  ui::Size itemSize() const { return {kItemSize, kItemSize}; }
  // The column of a section's first day; 0 without offsets.
  int collumnOffset(int section) const;

 private:
  void setup();
  std::optional<std::vector<ui::CollectionViewLayoutAttributes>> layoutAttributes_;
  std::optional<std::vector<int>> collumnOffset_;
};
