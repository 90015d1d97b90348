#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Source/bookings/Calendar/MTCalendarFlowLayout.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/View.h"

// The month grid's view: a paging collection of month pages, a divider on the right and one at
// the bottom (shown in portrait only).
class MTCalendarView : public ui::View {
 public:
  static constexpr double kWidth = 360;
  static constexpr double kHeight = 396;

  explicit MTCalendarView(std::optional<std::vector<int>> collumnOffsets = std::nullopt);
  // Views take their subviews once shared: make them with create().
  static std::shared_ptr<MTCalendarView> create(std::optional<std::vector<int>> collumnOffsets = std::nullopt);
  ~MTCalendarView() override;

  void setPortraitMode();
  void setLandscapeMode();

  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<MTCalendarFlowLayout>& layout() const { return layout_; }
  const std::shared_ptr<ui::View>& horizontalDividerLineView() const { return horizontalDividerLineView_; }

 private:
  void setupWithColumnOffset();
  std::optional<std::vector<int>> collumnOffsets_;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<MTCalendarFlowLayout> layout_;
  std::shared_ptr<ui::View> horizontalDividerLineView_;
};
