/*
 * Drives a paged month calendar: the day records are built once at construction, one section per
 * month, and scrolling, taps and loaded bookings become reports to a weakly held delegate. A page
 * coming to rest reports its month; that month's day representations are then expected back, and
 * they mark the days and lead to an automatic selection. Title updates during scrolling clear the
 * selection, so a day has to be chosen after the page has settled. Section and page are the same
 * number, and the page in view is worked out from the scroll offset instead of being stored.
 */
#include "Source/bookings/Calendar/MTCalendarViewController.h"

#include <algorithm>
#include <cmath>

#include "Source/bookings/Calendar/MTCalendarDayCollectionViewCell.h"
#include "Source/bookings/Module/MTBookingCalendarMapping.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/tracking/Tracking.h"

// Adapter between the collection's callbacks and the grid, which keeps the collection interfaces
// out of the controller's public type. It holds a plain reference, so it must not be called after
// the grid is gone; the grid owns it through source_.
class MTCalendarViewController::Source : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
 public:
  explicit Source(MTCalendarViewController& grid) : grid_(grid) {}
  int numberOfSections(ui::CollectionView&) override { return static_cast<int>(grid_.calendarDataSource_.size()); }
  int numberOfItems(ui::CollectionView&, int section) override {
    // The sign is tested first because the cast would turn a negative section into a huge index.
    if (section < 0 || static_cast<std::size_t>(section) >= grid_.calendarDataSource_.size()) return 0;
    return static_cast<int>(grid_.calendarDataSource_[static_cast<std::size_t>(section)].size());
  }
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, ui::IndexPath path) override {
    return grid_.cellForItem(path);
  }
  std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView&, const std::string&,
                                                                          ui::IndexPath) override {
    return grid_.headerView();
  }
  void didSelectItem(ui::CollectionView&, ui::IndexPath path) override { grid_.didSelectItem(path); }
  void scrollViewDidScroll(ui::ScrollView&) override { grid_.scrollViewDidScroll(); }
  void scrollViewWillBeginDragging(ui::ScrollView&) override { grid_.scrollViewWillBeginDragging(); }
  void scrollViewDidEndDecelerating(ui::ScrollView&) override { grid_.scrollViewDidEndDecelerating(); }
  void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override { grid_.scrollViewDidEndScrollingAnimation(); }

 private:
  MTCalendarViewController& grid_;
};

MTCalendarViewController::MTCalendarViewController() { loadData(); }

void MTCalendarViewController::loadData() {
  calendarDataSource_ = KolvaneCalendarDataSource::yearByDayRecordStartingAt(
      KolvaneCalendarDataSource::calculatedOneYearBeforeNow(), KolvaneCalendarDataSource::calcultatedTwoYearsFromNow());
  monthNameStringArray_ = KolvaneCalendarDataSource::standaloneMonthSymbols();
  shortweekDayNameStringArray_ = KolvaneCalendarDataSource::shortWeekDaySymbols();
  weekDayNameStringArray_ = KolvaneCalendarDataSource::weekDaySymbols();
  if (!calendarDataSource_.empty() && !calendarDataSource_.front().empty()) {
    // Months in the records count from 1. monthOffset_ keeps the month number of page 0, from
    // which scrolling works out the month of the other pages.
    currentMonth_ = calendarDataSource_.front().front().month;
    monthOffset_ = calendarDataSource_.front().front().month;
  }
  callCount_ = 0;
}

std::vector<int> MTCalendarViewController::collumnOffset() const {
  std::vector<int> offsets;
  for (const auto& month : calendarDataSource_) {
    // firstDayOfTheMonth counts from 1 and columns from 0: a month whose first day has the value 4
    // leaves 3 columns free. An empty month still adds a 0, so that the offsets stay aligned with
    // the sections.
    offsets.push_back(month.empty() ? 0 : static_cast<int>(month.front().firstDayOfTheMonth) - 1);
  }
  return offsets;
}

void MTCalendarViewController::loadView() {
  ui::ViewController::loadView();
  // The offsets come from the records, which the constructor has already loaded. The collection
  // gets its delegate and data source only after the view and the adapter exist.
  calendarview_ = MTCalendarView::create(collumnOffset());
  setView(calendarview_);
  source_ = std::make_shared<Source>(*this);
  calendarview_->collectionView()->setDelegate(source_);
  calendarview_->collectionView()->setDataSource(source_);
}

void MTCalendarViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  calendarview_->collectionView()->reloadData();
}

void MTCalendarViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  showCurrentMonth();
}

void MTCalendarViewController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  // The first month report normally comes with the second title update (the jump to the current
  // month and the header's creation); it must come once whatever their order was.
  calendarview_->collectionView()->layoutIfNeeded();
  if (callCount_ < 2) {
    // Setting the count to 2 before reporting keeps a later title update from meeting the test for
    // 1 and reporting the first month again.
    callCount_ = 2;
    notifyAboutMonthChange();
  }
}

// Bounds-checked lookup that other methods use as their validity test: null means that the path
// names no day of the calendar.
const KolvaneCalendarDayRecord* MTCalendarViewController::dayRecordAtIndexPath(ui::IndexPath path) const {
  if (path.section < 0 || static_cast<std::size_t>(path.section) >= calendarDataSource_.size()) return nullptr;
  const auto& month = calendarDataSource_[static_cast<std::size_t>(path.section)];
  if (path.item() < 0 || static_cast<std::size_t>(path.item()) >= month.size()) return nullptr;
  return &month[static_cast<std::size_t>(path.item())];
}

int MTCalendarViewController::currentPage() const {
  const auto collection = calendarview_ ? calendarview_->collectionView() : nullptr;
  const double width = collection ? collection->bounds().width() : 0;
  if (width <= 0) return 0;
  // Adding half a width rounds to the nearest page. With a width of 360, offset 539 gives page 1
  // and offset 540 gives page 2. The clamp takes in overscroll at both ends, and the inner max
  // keeps its range valid for an empty calendar, where the last page would be -1.
  const double page = (collection->contentOffset().x + width / 2) / width;
  return std::clamp(static_cast<int>(page), 0, std::max(0, numberOfMonthInCalendar()));
}

const MTBookingDayRepresentation* MTCalendarViewController::mt_loadedDay(ui::IndexPath path) const {
  // An empty bookingSection_ equals no section, so representations that match no page mark
  // nothing. The item is used directly as the index, which requires the list to hold the month's
  // days in order from the 1st.
  if (!bookingDataSource_ || bookingSection_ != path.section) return nullptr;
  if (path.item() < 0 || static_cast<std::size_t>(path.item()) >= bookingDataSource_->size()) return nullptr;
  return &(*bookingDataSource_)[static_cast<std::size_t>(path.item())];
}

std::shared_ptr<ui::CollectionViewCell> MTCalendarViewController::cellForItem(ui::IndexPath path) {
  auto cell = std::dynamic_pointer_cast<MTCalendarDayCollectionViewCell>(
      calendarview_->collectionView()->dequeueReusableCell(MTCalendarDayCollectionViewCell::reuseIdentifier(), path));
  const auto* record = dayRecordAtIndexPath(path);
  if (!cell || !record) return cell;
  // Cells are reused, so the date, today mark, availability and booking mark are set each time,
  // including the false values; otherwise a cell would show the state of its former day.
  cell->setDateString(std::to_string(record->day));
  cell->setToday(NSDateAddon::isToday(KolvaneCalendarDataSource::dateFromDayRecord(*record)));
  cell->setAvailable(true);
  // Today's cell names its day only on the month in sight: a cell coming back into view on a page
  // the merchant only drags across leaves the chosen day's name alone.
  if (cell->isToday() && path.section == currentPage()) updateDayAsStringAtIndexPath(path);
  const auto* loaded = mt_loadedDay(path);
  cell->setHasBooking(loaded && loaded->hasBookings());
  return cell;
}

std::shared_ptr<ui::CollectionReusableView> MTCalendarViewController::headerView() {
  // One header serves the whole calendar: whatever section asks, it gets the same instance, and
  // the title changes as the pages move.
  if (headerView_) return headerView_;
  headerView_ = std::dynamic_pointer_cast<MTCalendarHeaderReusableView>(
      calendarview_->collectionView()->dequeueReusableSupplementaryView(
          ui::kCollectionElementKindSectionHeader, MTCalendarHeaderReusableView::reuseIdentifier(),
          ui::IndexPath::forItem(0, 0)));
  if (!headerView_) return nullptr;
  // The cast goes across from the view controller base to the header's delegate interface.
  // shared_from_this() requires the grid to be owned by a shared_ptr, as calendar() provides.
  headerView_->setDelegate(std::dynamic_pointer_cast<MTCalendarHeaderReusableViewDelegate>(
      std::static_pointer_cast<ui::ViewController>(shared_from_this())));
  headerView_->setWeekDays(shortweekDayNameStringArray_);
  // headerView_ is already set here, which the title update relies on. The first title is taken
  // from the current month's page, wherever the collection stands at that moment.
  if (const auto* record = dayRecordAtIndexPath(ui::IndexPath::forItem(0, kCurrentMonthPage))) {
    updateCurrentMonthStringForCurrentMonth(record->month - 1, kCurrentMonthPage);
  }
  return headerView_;
}

// Takes the month as an index from 0 into the names. It runs on scroll events too, so even a small
// movement within one page clears the selected day.
void MTCalendarViewController::updateCurrentMonthStringForCurrentMonth(std::uint64_t month, int page) {
  deselectItems();
  const auto* record = dayRecordAtIndexPath(ui::IndexPath::forItem(0, page));
  if (headerView_ && record && month < monthNameStringArray_.size()) {
    const std::string title = KVFormat::format("%@ %li", {monthNameStringArray_[month], static_cast<long>(record->year)});
    // Many scroll events fall on the same month; the comparison avoids setting an unchanged title
    // for each of them.
    if (headerView_->titleString() != title) headerView_->setTitleString(title);
  }
  // The first call moves the count from 0 to 1 without a report, the second reports the month, and
  // later ones only count. From then on the end of a scroll does the reporting.
  if (callCount_ == 1) notifyAboutMonthChange();
  ++callCount_;
}

void MTCalendarViewController::scrollViewDidScroll() {
  // Page and first month together give an index from 0. If page 0 is a March, monthOffset_ is 3
  // and page 12 gives (12 + 3 - 1) % 12 = 2, March again; page 10 gives 0, January.
  currentMonth_ = (static_cast<std::uint64_t>(currentPage()) + monthOffset_ - 1) % 12;
  updateCurrentMonthStringForCurrentMonth(currentMonth_, currentPage());
}

void MTCalendarViewController::scrollViewWillBeginDragging() {
  // The same offset is added when the swipe ends, so comparing the two sums compares the pages
  // alone.
  previousPage_ = currentPage() + static_cast<int>(monthOffset_);
}

void MTCalendarViewController::scrollViewDidEndDecelerating() {
  const int page = currentPage() + static_cast<int>(monthOffset_);
  if (previousPage_ != page) {
    Tracking::GASendEventWithCategory("BOOKINGS", "CALENDAR_SWITCH_MONTH", std::string("SWIPE"),
                                      previousPage_ < page ? 1 : -1);
  }
  // Reported even when the swipe fell back to its starting page, since the movement has already
  // cleared the selection.
  notifyAboutMonthChange();
}

// Animated jumps from the header's buttons end here and not in the deceleration callback, so the
// month is reported from both places.
void MTCalendarViewController::scrollViewDidEndScrollingAnimation() { notifyAboutMonthChange(); }

void MTCalendarViewController::notifyAboutMonthChange() {
  const auto* record = dayRecordAtIndexPath(ui::IndexPath::forItem(0, currentPage()));
  auto delegate = this->delegate();
  // Without a delegate the report is dropped and not kept for later. To receive the first month,
  // the delegate has to be set before the view appears.
  if (!record || !delegate) return;
  delegate->calendarViewControllerDidChangeMonth(*this, KolvaneCalendarDataSource::UTCDateFromDayRecord(*record));
}

// Counts confirmed bookings alone, while the mark on a cell follows hasBookings(); the subtitle
// and the mark therefore rest on different tests.
std::size_t MTCalendarViewController::acceptedBookingsCount(const MTBookingDayRepresentation& day) {
  return static_cast<std::size_t>(std::count_if(day.bookings.begin(), day.bookings.end(), [](const auto& booking) {
    return booking.status == MTBookingStatusConfirmed;
  }));
}

std::string MTCalendarViewController::subTitleStringWithBookingCount(std::size_t count) {
  if (count == 0) return KVLocalizedString("bookings_no_reservations_day_title");
  if (count == 1) return KVLocalizedString("bookings_one_reservations_day");
  return KVLocalizedFormat("bookings_multiple_reservations_day", {count});
}

void MTCalendarViewController::updateDayAsStringAtIndexPath(ui::IndexPath path) {
  auto delegate = this->delegate();
  if (!delegate || weekDayNameStringArray_.size() != 7) return;
  auto* layout = calendarview_ ? calendarview_->layout().get() : nullptr;
  const int offset = layout ? layout->collumnOffset(path.section) : 0;
  // The offset shifts the day to its column, and the remainder gives the weekday. With an offset
  // of 3, item 10 gives 13 % 7 = 6, the last name in the list. The check for seven names above
  // keeps this index in range.
  const std::string weekDay = weekDayNameStringArray_[static_cast<std::size_t>((path.item() + offset) % 7)];
  const auto* loaded = mt_loadedDay(path);
  // A day whose month is not loaded counts as 0 and gets the text for no reservations, until a
  // later call finds its bookings.
  delegate->calendarViewControllerDidSelectWeekDay(*this, weekDay,
                                                   subTitleStringWithBookingCount(loaded ? acceptedBookingsCount(*loaded) : 0));
}

void MTCalendarViewController::calendarHeaderReusableViewDidTapPreviousButton(MTCalendarHeaderReusableView&) {
  const auto collection = calendarview_->collectionView();
  const double width = collection->bounds().width();
  // The max keeps the target at page 0 when the first month is in view. The month is not reported
  // here but when the animation ends.
  collection->setContentOffset({width * std::max(currentPage() - 1, 0), 0}, true);
  Tracking::GASendEventWithCategory("BOOKINGS", "CALENDAR_SWITCH_MONTH", std::string("CLICK"), -1);
}

void MTCalendarViewController::calendarHeaderReusableViewDidTapNextButton(MTCalendarHeaderReusableView&) {
  const auto collection = calendarview_->collectionView();
  const double width = collection->bounds().width();
  collection->setContentOffset({width * std::min(currentPage() + 1, numberOfMonthInCalendar()), 0}, true);
  Tracking::GASendEventWithCategory("BOOKINGS", "CALENDAR_SWITCH_MONTH", std::string("CLICK"), 1);
}

void MTCalendarViewController::updateCalendarWithBookingRepresentations(
    const std::optional<std::vector<MTBookingDayRepresentation>>& days) {
  bookingDataSource_ = days;
  // Cleared first, so that a missing, empty or unmatched list leaves no page marked with the
  // bookings of the previous one.
  bookingSection_.reset();
  if (days && !days->empty()) {
    // The page of the month the representations were loaded for.
    for (std::size_t section = 0; section < calendarDataSource_.size(); ++section) {
      if (!calendarDataSource_[section].empty() &&
          KolvaneCalendarDataSource::UTCDateFromDayRecord(calendarDataSource_[section].front()) == days->front().date) {
        bookingSection_ = static_cast<int>(section);
        break;
      }
    }
  }
  const auto collection = calendarview_ ? calendarview_->collectionView() : nullptr;
  if (!collection) return;
  const int page = currentPage();
  // The new data is stored before the reload because the cells read it while they are configured.
  // The page in view is reloaded even if the bookings belong to another page, which takes away
  // outdated marks.
  collection->performBatchUpdates([&] { collection->reloadSections({page}); });
  if (days) selectFirstDayWithBooking();
}

void MTCalendarViewController::selectFirstDayWithBooking() {
  // Bookings can arrive after the merchant has moved on; a month that is no longer in view must
  // not select a day on the present page.
  if (!bookingDataSource_ || !bookingSection_ || *bookingSection_ != currentPage()) return;
  // The days are named by the UTC midnight of their local date: today is named so too, and a day
  // from today on is one named so or later, whatever the hour of its bookings.
  const foundation::Date today = MTBookingCalendarMapping::mt_UTCTimeResetForDate(foundation::Date::now());
  std::optional<std::size_t> fallback;
  std::optional<std::size_t> chosen;
  // Takes the first booked day from today on, else today, else the 1st. If today is the 10th,
  // bookings on the 4th and 15th choose index 14, and a booking on the 4th alone chooses index 9.
  // A month without today and without later bookings gives index 0.
  for (std::size_t index = 0; index < bookingDataSource_->size(); ++index) {
    const auto& day = (*bookingDataSource_)[index];
    if (day.date == today) fallback = index;
    if (day.hasBookings() && day.date >= today) {
      chosen = index;
      break;
    }
  }
  if (!chosen) chosen = fallback.value_or(0);
  if (*chosen >= bookingDataSource_->size()) return;
  const auto path = ui::IndexPath::forItem(static_cast<int>(*chosen), currentPage());
  calendarview_->collectionView()->selectItem(path, false, ui::CollectionViewScrollPosition::None);
  // Marking the item and reporting it are separate steps. The report is not animated here, unlike
  // the one for a tap.
  selectCellAtIndexPath(path, false);
}

void MTCalendarViewController::didSelectItem(ui::IndexPath path) {
  selectCellAtIndexPath(path, true);
  auto cell = std::dynamic_pointer_cast<MTCalendarDayCollectionViewCell>(calendarview_->collectionView()->cellForItem(path));
  // The collection may have no cell for the path; the tap is then tracked without the today label.
  const bool today = cell && cell->isToday();
  Tracking::GASendEventWithCategory("BOOKINGS", "CALENDAR_CLICK_DATE",
                                    today ? std::optional<std::string>("TODAY") : std::nullopt);
}

void MTCalendarViewController::selectCellAtIndexPath(ui::IndexPath path, bool animated) {
  updateDayAsStringAtIndexPath(path);
  if (auto delegate = this->delegate()) delegate->calendarViewControllerDidSelectDate(*this, path, animated);
}

// Updates the weekday and subtitle but does not send the date selection, so a day chosen from
// outside does not come back to the delegate as a new choice. A day past the end of the month is
// ignored.
void MTCalendarViewController::selectDay(std::size_t day) {
  const auto path = ui::IndexPath::forItem(static_cast<int>(day), currentPage());
  if (!dayRecordAtIndexPath(path)) return;
  calendarview_->collectionView()->selectItem(path, false, ui::CollectionViewScrollPosition::None);
  updateDayAsStringAtIndexPath(path);
}

std::optional<ui::IndexPath> MTCalendarViewController::selectedIndexPath() const {
  const auto collection = calendarview_ ? calendarview_->collectionView() : nullptr;
  if (!collection) return std::nullopt;
  const auto selected = collection->indexPathsForSelectedItems();
  if (selected.empty()) return std::nullopt;
  return selected.front();
}

void MTCalendarViewController::deselectItems() {
  if (auto selected = selectedIndexPath()) calendarview_->collectionView()->deselectItem(*selected, false);
}

void MTCalendarViewController::setPortraitMode() { calendarview_->setPortraitMode(); }
void MTCalendarViewController::setLandscapeMode() { calendarview_->setLandscapeMode(); }

void MTCalendarViewController::showCurrentMonth() {
  const auto collection = calendarview_->collectionView();
  // With the view's width of 360 the offset is 12 * 360 = 4320. The jump is not animated, and
  // since it runs before each appearance, returning to the screen leaves a month browsed earlier.
  collection->setContentOffset({kCurrentMonthPage * collection->bounds().width(), 0}, false);
}
