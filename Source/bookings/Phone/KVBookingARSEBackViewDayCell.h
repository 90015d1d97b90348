#pragma once

#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// A proposed day on the back side of a tentative card: the weekday over the date.
class KVBookingARSEBackViewDayCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "KVBookingARSEBackViewDayCell";
  explicit KVBookingARSEBackViewDayCell(const ui::Rect& frame = {});
  static std::shared_ptr<KVBookingARSEBackViewDayCell> create();
  void setSelected(bool selected) override;
  void prepareForReuse() override;
  void layoutSubviews() override;
  const std::shared_ptr<ui::Label>& dayLabel() const { return dayLabel_; }
  const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }

 private:
  std::shared_ptr<ui::Label> dayLabel_;
  std::shared_ptr<ui::Label> dateLabel_;
};
