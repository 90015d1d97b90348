#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Module/MTPossibleTimeDO.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MTPendingBookingDayPickerView;

class MTPendingBookingDayPickerViewDelegate {
 public:
  virtual ~MTPendingBookingDayPickerViewDelegate() = default;
  virtual void pendingDayPickerView(MTPendingBookingDayPickerView& picker, foundation::Date day,
                                    ui::IndexPath indexPath) = 0;
};

// One tab of the day picker: weekday over date; green with a white arrow when selected.
class MTPendingBookingDayPickerCollectionViewCell : public ui::CollectionViewCell {
 public:
  static std::string reuseIdentifier() { return "MTPendingBookingDayPickerCollectionViewCell"; }
  explicit MTPendingBookingDayPickerCollectionViewCell(const ui::Rect& frame = {});
  // Views take their subviews once shared: make them with create().
  static std::shared_ptr<MTPendingBookingDayPickerCollectionViewCell> create(const ui::Rect& frame = {});
  void setLastCell(bool last);
  bool lastCell() const { return lastCell_; }
  void setWeekdayString(const std::string& text) { weekDayLabel_->setText(text); }
  void setDateString(const std::string& text) { dateLabel_->setText(text); }
  std::string weekdayString() const { return weekDayLabel_->text(); }
  std::string dateString() const { return dateLabel_->text(); }
  void setSelected(bool selected) override;
  void layoutSubviews() override;

 protected:
  void setup();

 private:
  void mt_rebuildBackgrounds();
  std::shared_ptr<ui::Label> weekDayLabel_;
  std::shared_ptr<ui::Label> dateLabel_;
  bool lastCell_ = false;
  ui::Size builtForSize_;
};

// The proposed days of a tentative request as tabs. The selected day lives in the shared state
// maintainer under the booking's identifier; a lone day shows selected without being stored.
class MTPendingBookingDayPickerView : public ui::View {
 public:
  explicit MTPendingBookingDayPickerView(const ui::Rect& frame);
  // Views take their subviews once shared: make them with create().
  static std::shared_ptr<MTPendingBookingDayPickerView> create(const ui::Rect& frame);

  std::shared_ptr<MTPendingBookingDayPickerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MTPendingBookingDayPickerViewDelegate>& delegate) { delegate_ = delegate; }
  void setBookingID(const std::string& bookingID) { bookingID_ = bookingID; }
  void setBookingWindows(const std::vector<MTPossibleTimeDO>& windows);
  const std::vector<MTPossibleTimeDO>& bookingWindows() const { return bookingWindows_; }
  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }

  std::string weekDayStringFromDate(foundation::Date date, std::size_t elementCount) const;
  std::string dateStringFromDate(foundation::Date date, std::size_t elementCount) const;
  void layoutSubviews() override;

 protected:
  void setup();

 private:
  class Source;
  friend class Source;
  std::weak_ptr<MTPendingBookingDayPickerViewDelegate> delegate_;
  std::string bookingID_;
  std::vector<MTPossibleTimeDO> bookingWindows_;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<Source> source_;
};
