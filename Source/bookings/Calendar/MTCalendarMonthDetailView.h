#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/View.h"

// The month list's view: a vertical list of days filling the view, with a drop shadow under the
// bar above it. Its bottom inset lets the month's last day scroll up to the top.
class MTCalendarMonthDetailView : public ui::View {
 public:
  static constexpr double kHeaderHeight = 75;
  static constexpr double kLineSpacing = 10;
  explicit MTCalendarMonthDetailView(const ui::Rect& frame);
  static std::shared_ptr<MTCalendarMonthDetailView> create(const ui::Rect& frame);

  // The bottom inset for the rows of the last day (n) in a list of height H.
  static double bottomInsetFor(std::uint32_t rowsInLastSection, double listHeight);

  std::uint32_t numberOfElementsInLastSection() const { return numberOfElementsInLastSection_; }
  void setNumberOfElementsInLastSection(std::uint32_t count);
  void updateContentInset();
  void layoutSubviews() override;

  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<ui::CollectionViewFlowLayout>& layout() const { return layout_; }

 private:
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> layout_;
  std::uint32_t numberOfElementsInLastSection_ = 0;
};
