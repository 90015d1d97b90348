#pragma once

#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// The one row of a day without bookings in the month list; it takes no touches.
class MTCalendarMonthDetailPlaceholderCollectionViewCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "MTCalendarMonthDetailPlaceholderCollectionViewCell";
  explicit MTCalendarMonthDetailPlaceholderCollectionViewCell(const ui::Rect& frame = {});
  static std::shared_ptr<MTCalendarMonthDetailPlaceholderCollectionViewCell> create();
  const std::shared_ptr<ui::Label>& label() const { return label_; }

 private:
  std::shared_ptr<ui::Label> label_;
};
