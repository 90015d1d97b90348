#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Module/MTPossibleTimeDO.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MTPendingBookingTimePickerView;

class MTPendingBookingTimePickerViewDelegate {
 public:
  virtual ~MTPendingBookingTimePickerViewDelegate() = default;
  virtual void pendingTimePickerView(MTPendingBookingTimePickerView& picker, foundation::Date time,
                                     ui::IndexPath indexPath) = 0;
};

// One start time as a pill; green when selected.
class MTPendingBookingTimePickerCollectionViewCell : public ui::CollectionViewCell {
 public:
  static std::string reuseIdentifier() { return "MTPendingBookingTimePickerCollectionViewCell"; }
  explicit MTPendingBookingTimePickerCollectionViewCell(const ui::Rect& frame = {});
  // Views take their subviews once shared: make them with create().
  static std::shared_ptr<MTPendingBookingTimePickerCollectionViewCell> create(const ui::Rect& frame = {});
  void setTimeString(const std::string& text) { timeLabel_->setText(text); }
  std::string timeString() const { return timeLabel_->text(); }
  void setSelected(bool selected) override;

 protected:
  void setup();

 private:
  std::shared_ptr<ui::Label> timeLabel_;
};

// The start times of the picked day as pills, three rows at most (more scroll). A time picked is
// stored per day in the shared state maintainer and shown again, and reported again, whenever its
// pill is configured anew.
class MTPendingBookingTimePickerView : public ui::View {
 public:
  explicit MTPendingBookingTimePickerView(const ui::Rect& frame);
  // Views take their subviews once shared: make them with create().
  static std::shared_ptr<MTPendingBookingTimePickerView> create(const ui::Rect& frame);

  std::shared_ptr<MTPendingBookingTimePickerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MTPendingBookingTimePickerViewDelegate>& delegate) { delegate_ = delegate; }
  void setBookingID(const std::string& bookingID) { bookingID_ = bookingID; }
  void setBookingWindows(const std::vector<MTPossibleTimeDO>& windows) { bookingWindows_ = windows; }
  void setSelectableTimeSlots(const std::optional<std::vector<foundation::Date>>& slots);
  const std::vector<foundation::Date>& selectableTimeSlots() const { return slots_; }
  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }

  static double heightForWidth(double width, long numberOfSlots);
  void layoutSubviews() override;

 protected:
  void setup();

 private:
  class Source;
  friend class Source;
  // The stored day's date, when a valid day is stored (or the lone day).
  std::optional<std::size_t> mt_dayIndex(bool loneDayCounts) const;

  std::weak_ptr<MTPendingBookingTimePickerViewDelegate> delegate_;
  std::string bookingID_;
  std::vector<MTPossibleTimeDO> bookingWindows_;
  std::vector<foundation::Date> slots_;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<Source> source_;
};
