#pragma once

#include <memory>

#include "Source/bookings/Phone/KVPickerDay.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// One day of the phone's day strip: the weekday's initial over the day of the month, and a mark
// under the chosen day.
class KVDayPickerViewCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_dayCollectionCell";
  explicit KVDayPickerViewCell(const ui::Rect& frame = {});
  static std::shared_ptr<KVDayPickerViewCell> create();
  void awakeFromNib() override;
  void setupForDay(const KVPickerDay* day, bool selected);
  void layoutSubviews() override;

  const std::shared_ptr<ui::Label>& dayInitialLabel() const { return dayInitialLabel_; }
  const std::shared_ptr<ui::Label>& dayNumberLabel() const { return dayNumberLabel_; }
  const std::shared_ptr<ui::View>& indicatorView() const { return indicatorView_; }

 private:
  std::shared_ptr<ui::Label> dayInitialLabel_;
  std::shared_ptr<ui::Label> dayNumberLabel_;
  std::shared_ptr<ui::View> indicatorView_;
};
