/*
 * Builds the back of a booking card, where the merchant picks a day and a start time and then
 * accepts or declines. The booking's time segments are turned once into a sorted list of days and
 * a map from day to start times, and two collection views show these through small source objects.
 * Taps on cells end in selectDay and selectTime, which keep the chosen index paths and refresh the
 * Accept button. The reply buttons act through the card, held weakly, and its delegate. Instances
 * must come from ARSEBackViewForCell, because the constructor creates no subviews.
 */
#include "Source/bookings/Phone/KVBookingARSEBackView.h"

#include <algorithm>

#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVBookingTimeSegment.h"
#include "Source/bookings/Phone/KVBookingARSEBackViewDayCell.h"
#include "Source/bookings/Phone/KVBookingARSEBackViewTimeCell.h"
#include "Source/bookings/Phone/KVBookingARSECollectionViewCell.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/CollectionViewLayout.h"

using C = UIColorMerchant;
namespace O = ui::AnimationOption;

namespace {
// Seconds between two offered start times, half an hour.
constexpr double kStartStep = 1800;
}  // namespace

// Feeds the strip of days and passes its taps to selectDay. It holds a plain reference to the back
// view, so it must not be called once that view is gone.
class KVBookingARSEBackView::DaySource : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
 public:
  explicit DaySource(KVBookingARSEBackView& back) : back_(back) {}
  int numberOfItems(ui::CollectionView&, int) override { return static_cast<int>(back_.sortedDays_.size()); }
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath path) override {
    auto cell = std::dynamic_pointer_cast<KVBookingARSEBackViewDayCell>(
        collection.dequeueReusableCell(KVBookingARSEBackViewDayCell::kReuseIdentifier, path));
    const auto index = static_cast<std::size_t>(path.row);
    // A row past the end gets blank labels, which also clears the text a reused cell still
    // carries.
    if (index < back_.sortedDays_.size()) {
      const Date day = back_.sortedDays_[index];
      cell->dayLabel()->setText(MTBookingStyle::upperName(NSDateAddon::localeStringWithFormat(day, "EEE")));
      cell->dateLabel()->setText(NSDateAddon::localeStringWithFormat(day, "MMM d"));
    } else {
      cell->dayLabel()->setText("");
      cell->dateLabel()->setText("");
    }
    // Until a day is chosen the first day shown is the chosen one.
    if (!back_.selectedDayIndexPath_) {
      // Set directly, not through selectDay. For row 0 the grid of times needs no reload, since
      // timeSlotsForSelectedDay already falls back to row 0 while no day is chosen.
      back_.selectedDayIndexPath_ = path;
      collection.selectItem(path, false, ui::CollectionViewScrollPosition::None);
    }
    cell->setNeedsLayout();
    return cell;
  }
  void didSelectItem(ui::CollectionView&, ui::IndexPath path) override { back_.selectDay(path.row); }

 private:
  KVBookingARSEBackView& back_;
};

// Feeds the grid of start times for the day chosen at the moment of the call, so after a change of
// day the grid must be reloaded. The same lifetime rule holds as for DaySource.
class KVBookingARSEBackView::TimeSource : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
 public:
  explicit TimeSource(KVBookingARSEBackView& back) : back_(back) {}
  int numberOfItems(ui::CollectionView&, int) override {
    return static_cast<int>(back_.timeSlotsForSelectedDay().size());
  }
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath path) override {
    auto cell = std::dynamic_pointer_cast<KVBookingARSEBackViewTimeCell>(
        collection.dequeueReusableCell(KVBookingARSEBackViewTimeCell::kReuseIdentifier, path));
    const auto slots = back_.timeSlotsForSelectedDay();
    const auto index = static_cast<std::size_t>(path.row);
    cell->textLabel()->setText(index < slots.size() ? NSDateAddon::localeStringWithFormat(slots[index], "h:mma") : "");
    return cell;
  }
  void didSelectItem(ui::CollectionView&, ui::IndexPath path) override { back_.selectTime(path.row); }

 private:
  KVBookingARSEBackView& back_;
};

// Leaves every subview unset: mt_build needs a shared owner for the object, which does not exist
// yet during construction.
KVBookingARSEBackView::KVBookingARSEBackView(const ui::Rect& frame) : ui::View(frame) {}

// Gives each local day on which a window starts once, in ascending order. Windows on 3 May
// morning, 3 May evening and 2 May give 2 May, 3 May.
std::vector<foundation::Date> KVBookingARSEBackView::daysFromBooking(const KVBooking& booking) {
  std::vector<Date> days;
  for (const auto& segment : booking.timeSegments()) {
    // A missing segment or one without a start offers nothing; timesFromBooking skips the same
    // ones, so both results cover the same days.
    if (!segment || !segment->startDate()) continue;
    const Date day = NSDateAddon::localDay(*segment->startDate());
    if (std::find(days.begin(), days.end(), day) == days.end()) days.push_back(day);
  }
  std::sort(days.begin(), days.end());
  return days;
}

// Maps each local day to its start times. The keys are made with localDay exactly as in
// daysFromBooking, so that every day in the strip finds its entry here. Windows that start on the
// same day share one list.
std::map<foundation::Date, std::vector<foundation::Date>> KVBookingARSEBackView::timesFromBooking(
    const KVBooking& booking) {
  std::map<Date, std::vector<Date>> slots;
  for (const auto& segment : booking.timeSegments()) {
    if (!segment || !segment->startDate()) continue;
    const Date start = *segment->startDate();
    auto& day = slots[NSDateAddon::localDay(start)];
    // The window's start is always offered, even when the window is shorter than the service.
    day.push_back(start);
    // Without an end there is no telling what else fits, so such a window offers its start alone.
    if (segment->endDate()) {
      // The latest start at which the service still ends inside the window. For 10:00 to 12:00 and
      // a duration of 3600 this is 11:00, so 10:00, 10:30 and 11:00 are offered. For 10:00 to
      // 10:30 it is 9:30, the loop does not run, and only 10:00 remains.
      const Date last = segment->endDate()->addingTimeInterval(-static_cast<double>(segment->durationValue()));
      // Begins one step after the start, which is in the list already. Steps count from the
      // window's own start, not from the clock: a window from 10:10 goes on with 10:40.
      for (Date candidate = start.addingTimeInterval(kStartStep); candidate <= last;
           candidate = candidate.addingTimeInterval(kStartStep)) {
        day.push_back(candidate);
      }
    }
  }
  // Segments may come in any order, so the times of a day are sorted only after all of them are
  // in.
  for (auto& [day, times] : slots) std::sort(times.begin(), times.end());
  return slots;
}

// Finds the day by exact key, so it must be a localDay value as kept in sortedDays_; any other
// date gives an empty list.
std::vector<foundation::Date> KVBookingARSEBackView::timeSlotsForDay(Date day) const {
  const auto it = dayTimeSlots_.find(day);
  return it == dayTimeSlots_.end() ? std::vector<Date>{} : it->second;
}

std::vector<foundation::Date> KVBookingARSEBackView::timeSlotsForSelectedDay() const {
  // With no day chosen, row 0 counts as chosen, so the grid has times before the strip has made
  // its first cell.
  const std::size_t index = selectedDayIndexPath_ ? static_cast<std::size_t>(std::max(0, selectedDayIndexPath_->row)) : 0;
  if (index >= sortedDays_.size()) return {};
  return timeSlotsForDay(sortedDays_[index]);
}

// The order matters: mt_build makes the views that the later steps use, and the days and times
// must be in place before the two reloads. A null booking gives an empty strip and an empty grid.
std::shared_ptr<KVBookingARSEBackView> KVBookingARSEBackView::ARSEBackViewForCell(
    const std::shared_ptr<KVBookingARSECollectionViewCell>& cell, const std::shared_ptr<KVBooking>& booking) {
  auto back = std::make_shared<KVBookingARSEBackView>(ui::Rect{0, 0, 335, 480});
  back->mt_build();
  back->booking_ = booking;
  back->cell_ = cell;
  // Seconds added to the chosen start to get the end sent with an accept; 0 when the booking has
  // none.
  back->duration_ = booking ? booking->duration().value_or(0) : 0;
  if (cell) cell->useReplyButtons(back->buttonsView_);
  back->infoLabel_->setText(KVLocalizedString("bookings_select_date_long"));
  if (booking) {
    back->sortedDays_ = daysFromBooking(*booking);
    back->dayTimeSlots_ = timesFromBooking(*booking);
  }
  back->daysCollectionView_->reloadData();
  back->timesCollectionView_->reloadData();
  // No time is chosen yet, so this starts Accept out disabled.
  back->mt_updateAccept();
  return back;
}

void KVBookingARSEBackView::mt_build() {
  setBackgroundColor(ui::Color::white());
  backButton_ = ui::Button::create(ui::ButtonType::Custom);
  backButton_->setTitle("\u2039");
  backButton_->setTitleColor(C::MTGreenColor());
  backButton_->titleLabel()->setFont(MTBookingStyle::regular(30));
  backButton_->setAccessibilityIdentifier("booking_back");
  infoLabel_ = MTBookingStyle::label({}, MTBookingStyle::regular(15), C::MTDarkGrayColor());
  auto dayLayout = std::make_shared<ui::CollectionViewFlowLayout>();
  dayLayout->scrollDirection = ui::ScrollDirection::Horizontal;
  dayLayout->minimumLineSpacing = 0;
  dayLayout->minimumInteritemSpacing = 0;
  daysCollectionView_ = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, 295, 60}, dayLayout);
  auto timeLayout = std::make_shared<ui::CollectionViewFlowLayout>();
  timeLayout->minimumLineSpacing = 0;
  timeLayout->minimumInteritemSpacing = 0;
  timesCollectionView_ = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, 295, 150}, timeLayout);
  for (const auto& collection : {daysCollectionView_, timesCollectionView_}) {
    collection->setBackgroundColor(ui::Color::white());
    collection->layer()->setBorderWidth(1.0);
    collection->layer()->setBorderColor(C::MTGreenColor());
    collection->setShowsHorizontalScrollIndicator(false);
  }
  daysCollectionView_->setAccessibilityIdentifier("booking_days");
  timesCollectionView_->setAccessibilityIdentifier("booking_times");
  // The sources cast dequeued cells to these classes without checking the result, so each
  // identifier must stay registered with its own class.
  daysCollectionView_->registerCell(KVBookingARSEBackViewDayCell::kReuseIdentifier,
                                    [] { return KVBookingARSEBackViewDayCell::create(); });
  timesCollectionView_->registerCell(KVBookingARSEBackViewTimeCell::kReuseIdentifier,
                                     [] { return KVBookingARSEBackViewTimeCell::create(); });
  daySource_ = std::make_shared<DaySource>(*this);
  timeSource_ = std::make_shared<TimeSource>(*this);
  daysCollectionView_->setDelegate(daySource_);
  daysCollectionView_->setDataSource(daySource_);
  timesCollectionView_->setDelegate(timeSource_);
  timesCollectionView_->setDataSource(timeSource_);
  buttonsView_ = KVBookingButtonsView::create({0, 0, 335, 120});
  // Needs a shared_ptr that already owns this object, which is why the building is not done in the
  // constructor.
  auto self = sharedAs<KVBookingARSEBackView>();
  backButton_->addTarget(self, &KVBookingARSEBackView::backAction, ui::ControlEvent::TouchUpInside);
  buttonsView_->declineButton()->addTarget(self, &KVBookingARSEBackView::declineAction, ui::ControlEvent::TouchUpInside);
  buttonsView_->acceptButton()->addTarget(self, &KVBookingARSEBackView::acceptAction, ui::ControlEvent::TouchUpInside);
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
           backButton_, infoLabel_, daysCollectionView_, timesCollectionView_, buttonsView_}) {
    addSubview(view);
  }
}

void KVBookingARSEBackView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double width = bounds().width();
  const double height = bounds().height();
  backButton_->setFrame({6, 8, 40, 36});
  infoLabel_->setFrame({48, 14, width - 68, 24});
  daysCollectionView_->setFrame({20, 54, width - 40, 60});
  timesCollectionView_->setFrame({20, 130, width - 40, 150});
  buttonsView_->setFrame({0, height - 130, width, 120});
  auto dayLayout = std::dynamic_pointer_cast<ui::CollectionViewFlowLayout>(daysCollectionView_->collectionViewLayout());
  // At least 1, so that a booking without days does not divide by zero.
  const double days = std::max<double>(1, static_cast<double>(sortedDays_.size()));
  // All days share one row.
  dayLayout->itemSize = {std::floor(daysCollectionView_->bounds().width() / days), daysCollectionView_->bounds().height()};
  auto timeLayout = std::dynamic_pointer_cast<ui::CollectionViewFlowLayout>(timesCollectionView_->collectionViewLayout());
  // Three columns and three rows per screen.
  timeLayout->itemSize = {std::floor(timesCollectionView_->bounds().width() / 3),
                          std::floor(timesCollectionView_->bounds().height() / 3)};
  dayLayout->invalidateLayout();
  timeLayout->invalidateLayout();
}

// Returns to the state with nothing chosen, keeping the days and times already worked out. The
// paths are cleared before the reload, because DaySource chooses the first day again only while no
// day is set.
void KVBookingARSEBackView::reloadData() {
  selectedDayIndexPath_.reset();
  selectedTimeIndexPath_.reset();
  for (const auto& collection : {daysCollectionView_, timesCollectionView_}) {
    for (const auto& path : collection->indexPathsForSelectedItems()) collection->deselectItem(path, false);
  }
  mt_updateAccept();
  daysCollectionView_->reloadData();
  timesCollectionView_->reloadData();
}

void KVBookingARSEBackView::selectDay(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= sortedDays_.size()) return;
  const auto path = ui::IndexPath::forItem(index, 0);
  // A tap on the day already chosen keeps the chosen time.
  if (!selectedDayIndexPath_ || selectedDayIndexPath_->row != index) {
    if (selectedDayIndexPath_) daysCollectionView_->deselectItem(*selectedDayIndexPath_, false);
    selectedDayIndexPath_ = path;
    daysCollectionView_->selectItem(path, false, ui::CollectionViewScrollPosition::None);
    // Another day: its own start times, none chosen.
    if (selectedTimeIndexPath_) timesCollectionView_->deselectItem(*selectedTimeIndexPath_, false);
    selectedTimeIndexPath_.reset();
    // Comes after the new day is stored, since TimeSource reads the chosen day while it reloads.
    timesCollectionView_->reloadData();
  }
  mt_updateAccept();
}

void KVBookingARSEBackView::selectTime(int index) {
  // The range is that of the chosen day, so a row valid for a longer day is refused here.
  if (index < 0 || static_cast<std::size_t>(index) >= timeSlotsForSelectedDay().size()) return;
  const auto path = ui::IndexPath::forItem(index, 0);
  if (!selectedTimeIndexPath_ || selectedTimeIndexPath_->row != index) {
    if (selectedTimeIndexPath_) timesCollectionView_->deselectItem(*selectedTimeIndexPath_, false);
    selectedTimeIndexPath_ = path;
    timesCollectionView_->selectItem(path, false, ui::CollectionViewScrollPosition::None);
  }
  mt_updateAccept();
}

// Accept needs both a day and a time. Each method that changes one of the two paths must end up
// here, or the button shows a stale state.
void KVBookingARSEBackView::mt_updateAccept() {
  const bool enabled = selectedDayIndexPath_.has_value() && selectedTimeIndexPath_.has_value();
  auto accept = buttonsView_->acceptButton();
  accept->setEnabled(enabled);
  const auto colour = enabled ? C::MTGreenColor() : C::MTGreenColor().withAlpha(0.5);
  accept->layer()->setBorderColor(colour);
  accept->setTitleColor(colour);
  // The disabled title gets the same colour, so the half-transparent green shows in that state
  // too.
  accept->setTitleColor(colour, ui::ControlState::Disabled);
}

void KVBookingARSEBackView::backAction() {
  auto cell = cell_.lock();
  // While the card is animating the tap is dropped, so two animations never overlap.
  if (!cell || cell->currentAnimation() != KVBookingCollectionViewCell::kAnimationNone) return;
  cell->showFront(true);
}

void KVBookingARSEBackView::declineAction() {
  auto cell = cell_.lock();
  // When the card takes the tap as an undo, nothing below runs: no event is tracked and no new
  // reply is made.
  if (cell && cell->takeUndoDuringReply()) return;
  KVBookingCollectionViewCell::trackReplyEvent("REJECT");
  if (!cell || cell->currentAnimation() != KVBookingCollectionViewCell::kAnimationNone) return;
  auto delegate = cell->delegate();
  if (!delegate) return;
  // On false the reply was not taken up, so the card shows its stored booking instead of the
  // decline animation.
  if (!delegate->cellDeclineBookingId(*cell, cell->bookingId(), KVBookingCollectionViewCell::kReplyDelay)) {
    cell->showStoredBooking();
    return;
  }
  // The callback holds the card weakly, so a running animation does not keep it alive; if it is
  // gone by then, nothing happens.
  std::weak_ptr<KVBookingARSECollectionViewCell> weak = cell;
  cell->animateForDecline([weak](bool) {
    if (auto card = weak.lock()) card->showUndoStateAndScheduleDone();
  });
}

// Follows the same path as declineAction, but first turns the chosen row into a start and an end.
void KVBookingARSEBackView::acceptAction() {
  auto cell = cell_.lock();
  if (cell && cell->takeUndoDuringReply()) return;
  KVBookingCollectionViewCell::trackReplyEvent("ACCEPT");
  if (!cell || cell->currentAnimation() != KVBookingCollectionViewCell::kAnimationNone) return;
  auto delegate = cell->delegate();
  const auto slots = timeSlotsForSelectedDay();
  // Accept is enabled only with a time chosen; a time never carries over from another day.
  if (!delegate || !selectedTimeIndexPath_ || static_cast<std::size_t>(selectedTimeIndexPath_->row) >= slots.size()) {
    return;
  }
  const Date start = slots[static_cast<std::size_t>(selectedTimeIndexPath_->row)];
  // The end follows from the service's duration, not from the window's end: 10:30 with 3600
  // seconds gives 11:30.
  const Date end = start.addingTimeInterval(static_cast<double>(duration_));
  if (!delegate->cellAcceptBookingIdStartEnd(*cell, cell->bookingId(), start, end,
                                             KVBookingCollectionViewCell::kReplyDelay)) {
    cell->showStoredBooking();
    return;
  }
  std::weak_ptr<KVBookingARSECollectionViewCell> weak = cell;
  cell->animateForAccept([weak](bool) {
    if (auto card = weak.lock()) card->showUndoStateAndScheduleDone();
  });
}
