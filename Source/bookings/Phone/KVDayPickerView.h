#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/bookings/Phone/KVPickerDaySource.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"

class KVDayPickerView;

class KVDayPickerViewDelegate {
 public:
  virtual ~KVDayPickerViewDelegate() = default;
  virtual void dayPickerDidSelectDay(KVDayPickerView& picker, const KVPickerDay& day) = 0;
};

// The phone calendar's strip of days: 62 days around a start day, the chosen day marked and
// scrolled to the left edge; a tap tells the delegate and is tracked by its distance from today.
class KVDayPickerView : public ui::CollectionView, public ui::CollectionViewDataSource,
                        public ui::CollectionViewDelegate {
 public:
  KVDayPickerView(const ui::Rect& frame, std::shared_ptr<ui::CollectionViewFlowLayout> layout);
  static std::shared_ptr<KVDayPickerView> create(const ui::Rect& frame);
  void awakeFromNib();

  std::optional<foundation::Date> startDate() const { return daySource_.startDate(); }
  void setStartDate(foundation::Date date);
  std::optional<foundation::Date> currentDate() const { return currentDate_; }
  void setCurrentDate(std::optional<foundation::Date> date);
  void addDaysToCurrentDay(int days);
  // Reloads and puts the chosen day at the left edge (animated, or not).
  void reloadPicker();
  void reloadDataNoAnimation();

  const KVPickerDaySource& daySource() const { return daySource_; }
  std::optional<ui::IndexPath> currentIndex() const { return currentIndex_; }
  std::shared_ptr<KVDayPickerViewDelegate> pickerDelegate() const { return pickerDelegate_.lock(); }
  void setPickerDelegate(const std::shared_ptr<KVDayPickerViewDelegate>& delegate) { pickerDelegate_ = delegate; }
  const std::shared_ptr<ui::CollectionViewFlowLayout>& flowLayout() const { return flowLayout_; }

  // The analytics label of a tap on the day: its distance from today in days or weeks.
  static std::string clickLabelForDate(foundation::Date date);
  void trackClickForDate(foundation::Date date);

  int numberOfItems(ui::CollectionView& collection, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath path) override;
  void didSelectItem(ui::CollectionView& collection, ui::IndexPath path) override;

 private:
  void mt_reload(bool animated);
  KVPickerDaySource daySource_;
  std::optional<foundation::Date> currentDate_;
  std::optional<ui::IndexPath> currentIndex_;
  std::weak_ptr<KVDayPickerViewDelegate> pickerDelegate_;
  std::shared_ptr<ui::CollectionViewFlowLayout> flowLayout_;
};
