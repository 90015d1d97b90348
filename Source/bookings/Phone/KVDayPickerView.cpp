/*
 * Runs a horizontal strip of days that is its own data source and delegate. The day source maps
 * dates to rows; currentIndex_ and currentDate_ hold the choice and are changed together through
 * setCurrentDate, which reloads and scrolls. A tap takes the same path, then tells the picker's
 * delegate. The start date has to be set first, since rows are counted from it.
 */
#include "Source/bookings/Phone/KVDayPickerView.h"

#include <cmath>

#include "Source/bookings/Phone/KVDayPickerViewCell.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/tracking/Tracking.h"

KVDayPickerView::KVDayPickerView(const ui::Rect& frame, std::shared_ptr<ui::CollectionViewFlowLayout> layout)
    : ui::CollectionView(frame, layout), flowLayout_(std::move(layout)) {}

std::shared_ptr<KVDayPickerView> KVDayPickerView::create(const ui::Rect& frame) {
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->scrollDirection = ui::ScrollDirection::Horizontal;
  layout->minimumLineSpacing = 0;
  layout->minimumInteritemSpacing = 0;
  auto picker = std::make_shared<KVDayPickerView>(frame, layout);
  picker->setCollectionViewLayout(layout);
  // Has to follow make_shared, because the setup takes a shared pointer to the picker itself.
  picker->awakeFromNib();
  return picker;
}

void KVDayPickerView::awakeFromNib() {
  setBackgroundColor(ui::Color::white());
  setShowsHorizontalScrollIndicator(false);
  setAccessibilityIdentifier("bookings_day_picker");
  registerCell(KVDayPickerViewCell::kReuseIdentifier, [] { return KVDayPickerViewCell::create(); });
  auto self = sharedAs<KVDayPickerView>();
  setDelegate(self);
  setDataSource(self);
  daySource_ = KVPickerDaySource(62, 31);
}

// Neither reloads nor moves the chosen row; a following setCurrentDate does both.
void KVDayPickerView::setStartDate(foundation::Date date) { daySource_.setStartDate(date); }

void KVDayPickerView::setCurrentDate(std::optional<foundation::Date> date) {
  const int index = daySource_.indexForDate(date);
  // A date with no row leaves the earlier choice and the scroll position as they were.
  if (index < 0) return;
  currentIndex_ = ui::IndexPath::forItem(index, 0);
  currentDate_ = NSDateAddon::localDay(*date);
  reloadPicker();
}

void KVDayPickerView::addDaysToCurrentDay(int days) {
  if (!currentIndex_ || !currentDate_) return;
  const int row = currentIndex_->row + days;
  // A step past either end is ignored, not clamped: with 62 days, row 60 plus 2 gives 62 and
  // nothing changes.
  if (row >= daySource_.numberOfDays() || row < 0) return;
  setCurrentDate(NSDateAddon::dateByAddingCalendarDays(*currentDate_, days));
}

void KVDayPickerView::reloadPicker() { mt_reload(true); }

void KVDayPickerView::reloadDataNoAnimation() { mt_reload(false); }

void KVDayPickerView::mt_reload(bool animated) {
  ui::CollectionView::reloadData();
  if (!currentIndex_) return;
  // The cells need their positions before the scroll can find the chosen one, so layout is forced
  // right after the reload.
  layoutIfNeeded();
  scrollToItem(*currentIndex_, ui::CollectionViewScrollPosition::Left, animated);
}

int KVDayPickerView::numberOfItems(ui::CollectionView&, int) {
  // The strip stays empty until a start date is set.
  return daySource_.startDate() ? daySource_.numberOfDays() : 0;
}

std::shared_ptr<ui::CollectionViewCell> KVDayPickerView::cellForItem(ui::CollectionView& collection,
                                                                     ui::IndexPath path) {
  auto cell = std::dynamic_pointer_cast<KVDayPickerViewCell>(
      collection.dequeueReusableCell(KVDayPickerViewCell::kReuseIdentifier, path));
  cell->setupForDay(daySource_.dayForIndex(path.row), currentIndex_ && currentIndex_->row == path.row);
  return cell;
}

std::string KVDayPickerView::clickLabelForDate(foundation::Date date) {
  const foundation::Date today = NSDateAddon::localDay(foundation::Date::now());
  // The sign is dropped, so past and future days share labels: ten days ago and ten days ahead
  // both give "1W", and 28 days or more give "xM".
  const float distance = std::fabs(static_cast<float>(date.timeIntervalSince(today) / 86400.0));
  if (distance == 1.0f) return "1D";
  // A tap on today counts with the days of this week.
  if (distance < 7.0f) return "xD";
  if (distance < 14.0f) return "1W";
  if (distance < 21.0f) return "2W";
  if (distance < 28.0f) return "3W";
  return "xM";
}

void KVDayPickerView::trackClickForDate(foundation::Date date) {
  Tracking::GASendEventWithCategory("BOOKINGS", "CALENDAR_CLICK_DATE", clickLabelForDate(date));
}

void KVDayPickerView::didSelectItem(ui::CollectionView&, ui::IndexPath path) {
  const auto* day = daySource_.dayForIndex(path.row);
  if (!day) return;
  // Copied so that the delegate's day does not depend on the source's storage, which may change
  // during the calls below.
  const KVPickerDay tapped = *day;
  trackClickForDate(tapped.date);
  currentIndex_ = path;
  setCurrentDate(tapped.date);
  // Told last, so a delegate that reads the picker finds the new date already in place.
  if (auto delegate = pickerDelegate_.lock()) delegate->dayPickerDidSelectDay(*this, tapped);
}
