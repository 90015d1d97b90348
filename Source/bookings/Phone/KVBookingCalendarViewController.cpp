/*
 * Joins a strip of days to a sideways pager that has one page per day, both counted by the index
 * of the strip's day source. viewWillAppear chooses the day from a restored date or the stored
 * reservations, and an answer from the back end may still move it. The first layout, recognised by
 * an empty lastDate_, puts the pages on that day. Afterwards a tap in the strip moves the pages
 * through refreshDay, and a swipe moves the strip through mt_pagesSettled; either one ends the
 * waiting for the answer.
 */
#include "Source/bookings/Phone/KVBookingCalendarViewController.h"

#include <algorithm>
#include <cmath>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVBookingAPIClient.h"
#include "Source/backend/model/KVBooking.h"
#include "Source/bookings/Phone/KVBookingCalendarCollectionViewCell.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/RunLoop.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

KVBookingCalendarViewController::~KVBookingCalendarViewController() {
  // The picker exists only once loadView has run, so a controller that was never shown has nothing
  // to detach.
  if (dayPickerView_) dayPickerView_->setPickerDelegate(nullptr);
}

void KVBookingCalendarViewController::loadView() {
  KVViewController::loadView();
  auto root = view();
  root->setBackgroundColor(C::MTBackgroundGrayColor());
  const ui::Rect bounds = root->bounds();
  dayPickerView_ = KVDayPickerView::create({0, 0, bounds.width(), kPickerHeight});
  dayPickerView_->setAutoresizingMask(A::FlexibleWidth);
  collectionFlowLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  collectionFlowLayout_->scrollDirection = ui::ScrollDirection::Horizontal;
  // Without gaps each page is exactly one view width further on, which the offset sums in
  // scrollCollectionViewToDate and mt_pagesSettled rely on.
  collectionFlowLayout_->minimumLineSpacing = 0;
  collectionFlowLayout_->minimumInteritemSpacing = 0;
  collectionView_ = std::make_shared<ui::CollectionView>(
      ui::Rect{0, kPickerHeight, bounds.width(), std::max(0.0, bounds.height() - kPickerHeight)},
      collectionFlowLayout_);
  collectionView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  collectionView_->setBackgroundColor(C::MTBackgroundGrayColor());
  collectionView_->setPagingEnabled(true);
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setAccessibilityIdentifier("bookings_day_pages");
  collectionView_->registerCell(KVBookingCalendarCollectionViewCell::kReuseIdentifier,
                                [] { return KVBookingCalendarCollectionViewCell::create(); });
  // The line covers the lowest half point of the strip and is added after it, so that it is drawn
  // on top.
  auto line = std::make_shared<ui::View>(ui::Rect{0, kPickerHeight - 0.5, bounds.width(), 0.5});
  line->setBackgroundColor(C::MTLightGrayColor());
  line->setAutoresizingMask(A::FlexibleWidth);
  root->addSubview(collectionView_);
  root->addSubview(dayPickerView_);
  root->addSubview(line);
}

namespace {

// The start of the first calendar reservation stored from the start of today on.
std::optional<foundation::Date> firstStoredUpcomingReservation() {
  // Counting from the start of the day keeps a reservation at 12:00 in the running even when it is
  // already 15:00.
  const auto today = NSDateAddon::localDay(foundation::Date::now());
  std::vector<std::shared_ptr<KVBooking>> upcoming;
  for (const auto& booking : KVBooking::findAll()) {
    const auto when = booking->sortingDate();
    // Bookings without a date are left out here, which is what lets the sort below dereference the
    // dates unchecked.
    if (when && *when >= today) upcoming.push_back(booking);
  }
  std::stable_sort(upcoming.begin(), upcoming.end(),
                   [](const auto& a, const auto& b) { return *a->sortingDate() < *b->sortingDate(); });
  // The list is sorted before it is filtered, so taking the front as the earliest depends on the
  // filter keeping the order.
  const auto kept = KVBooking::filterCalendarReservations(upcoming);
  if (kept.empty()) return std::nullopt;
  return kept.front()->sortingDate();
}

}  // namespace

foundation::Date KVBookingCalendarViewController::firstUpcomingReservationDay() {
  // With nothing stored from today on, the day is today.
  const auto first = firstStoredUpcomingReservation();
  return NSDateAddon::localDay(first ? *first : foundation::Date::now());
}

void KVBookingCalendarViewController::viewWillAppear(bool animated) {
  KVViewController::viewWillAppear(animated);
  dayPickerView_->setPickerDelegate(sharedAs<KVBookingCalendarViewController>());
  dayPickerView_->setStartDate(foundation::Date::now());
  collectionView_->setDelegate(sharedAs<KVBookingCalendarViewController>());
  collectionView_->setDataSource(sharedAs<KVBookingCalendarViewController>());
  const bool restoring = restoreDate_.has_value();
  const foundation::Date wanted = restoring ? *restoreDate_ : firstUpcomingReservationDay();
  // A restored day counts for one appearance only; the next one chooses afresh.
  restoreDate_.reset();
  dayPickerView_->setCurrentDate(wanted);
  // A day outside the strip opens the strip on today.
  if (!dayPickerView_->currentDate() ||
      dayPickerView_->daySource().indexForDate(wanted) < 0) {
    dayPickerView_->setCurrentDate(foundation::Date::now());
  }
  // What is stored may not hold the coming days yet (a fresh start stores only pending requests):
  // the day is chosen again once the back end has said.
  awaitingUpcoming_ = false;
  // The new number makes an answer to a request from an earlier appearance count as outdated.
  ++upcomingRequest_;
  // A restored day is where the merchant was, so no answer may move it.
  if (!restoring) openOnUpcomingReservationWhenKnown();
  // The day pages (and the requests they send) come from the first layout: it runs once the
  // screen is in place, in the same turn of the loop, and does not wait for something to draw
  // the window (a run without a window draws nothing until its screenshot).
  std::weak_ptr<KVBookingCalendarViewController> weak = sharedAs<KVBookingCalendarViewController>();
  // The posted call does nothing if the screen has gone by then or if a layout has already set
  // lastDate_.
  foundation::RunLoop::main().post([weak] {
    auto self = weak.lock();
    if (self && self->isViewLoaded() && self->view()->window() && !self->lastDate_) self->view()->layoutIfNeeded();
  });
}

void KVBookingCalendarViewController::openOnUpcomingReservationWhenKnown() {
  const auto& days = dayPickerView_->daySource();
  const auto today = NSDateAddon::localDay(foundation::Date::now());
  const auto last = days.dateForIndex(days.numberOfDays() - 1);
  auto client = KVAPI::bookingClient();
  // Without a client, or with a strip that has no last day or ends before today, there is nothing
  // to ask for and the chosen day stays.
  if (!client || !last || *last < today) return;
  // Set before the request goes out, because an answer given within the call would otherwise be
  // ignored.
  awaitingUpcoming_ = true;
  std::weak_ptr<KVBookingCalendarViewController> weak = sharedAs<KVBookingCalendarViewController>();
  const int request = upcomingRequest_;
  // The range ends at the start of the day after the strip's last one, so that the last day counts
  // in full: if the strip ends on a Sunday, the end is the start of Monday.
  client->getFirstCalendarReservationFrom(
      today, NSDateAddon::dateByAddingCalendarDays(NSDateAddon::localDay(*last), 1),
      [weak, request](const std::optional<foundation::Date>& first, const KVBookingAPIClient::Error& error) {
        auto self = weak.lock();
        // The answer counts only if it belongs to this appearance and the merchant has not chosen
        // a day meanwhile.
        if (!self || request != self->upcomingRequest_ || !self->awaitingUpcoming_) return;
        self->awaitingUpcoming_ = false;
        // Without an answer the day chosen from what is stored stays.
        if (error) return;
        self->upcomingReservationAnswered(first);
      });
}

void KVBookingCalendarViewController::upcomingReservationAnswered(std::optional<foundation::Date> first) {
  // A reply of the merchant not settled yet is stored, not yet in the back end's answer.
  const auto stored = firstStoredUpcomingReservation();
  // The earlier of the two wins: stored Tuesday against answered Thursday gives Tuesday. If only
  // one exists it is taken, and with neither the day falls back to today.
  if (stored && (!first || *stored < *first)) first = stored;
  const auto wanted = NSDateAddon::localDay(first ? *first : foundation::Date::now());
  // A day outside the strip has no page to show, and a day already chosen needs no scrolling.
  if (dayPickerView_->daySource().indexForDate(wanted) < 0 || dayPickerView_->currentDate() == wanted) return;
  dayPickerView_->setCurrentDate(wanted);
  // Before the first layout the pages are put on it there.
  if (lastDate_) refreshDay();
}

void KVBookingCalendarViewController::viewDidLayoutSubviews() {
  KVViewController::viewDidLayoutSubviews();
  const ui::Size strip = dayPickerView_->bounds().size;
  // Seven days fill the width of the strip, so at 375 each is about 53.6 wide.
  dayPickerView_->flowLayout()->itemSize = {strip.width / 7, strip.height};
  dayPickerView_->flowLayout()->invalidateLayout();
  // A page is as large as the pager itself; the size is renewed on each layout so that it follows
  // a change of bounds.
  collectionFlowLayout_->itemSize = collectionView_->frame().size;
  collectionFlowLayout_->invalidateLayout();
  // Only the first layout chooses the page; later ones adjust the sizes and leave the position
  // alone.
  if (!lastDate_) {
    dayPickerView_->reloadDataNoAnimation();
    refreshDay();
  }
}

void KVBookingCalendarViewController::refreshDay() {
  // Recording the day also marks the first positioning as done, which viewDidLayoutSubviews and
  // the posted layout check.
  lastDate_ = dayPickerView_->currentDate();
  scrollCollectionViewToDate(lastDate_);
}

void KVBookingCalendarViewController::scrollCollectionViewToDate(std::optional<foundation::Date> date) {
  const int index = dayPickerView_->daySource().indexForDate(date);
  // A missing date or one outside the strip leaves the pages where they are.
  if (index < 0) return;
  // Pending layout runs first, so the offset is set against pages of the current size. Index 3 at
  // width 375 gives 1125.
  collectionView_->layoutIfNeeded();
  collectionView_->setContentOffset({index * collectionView_->bounds().width(), 0}, false);
}

void KVBookingCalendarViewController::becomeActiveUpdate() {
  KVViewController::becomeActiveUpdate();
  // Coming back to the foreground puts the pages on the strip's current day again.
  refreshDay();
}

void KVBookingCalendarViewController::dayPickerDidSelectDay(KVDayPickerView&, const KVPickerDay&) {
  // The merchant's own choice: the upcoming answer no longer moves the day.
  awaitingUpcoming_ = false;
  refreshDay();
}

int KVBookingCalendarViewController::numberOfItems(ui::CollectionView&, int) {
  // Until the strip has a start date there are no days to number, so the pager stays empty.
  return dayPickerView_->daySource().startDate() ? dayPickerView_->daySource().numberOfDays() : 0;
}

std::shared_ptr<ui::CollectionViewCell> KVBookingCalendarViewController::cellForItem(ui::CollectionView& collection,
                                                                                    ui::IndexPath path) {
  auto page = std::dynamic_pointer_cast<KVBookingCalendarCollectionViewCell>(
      collection.dequeueReusableCell(KVBookingCalendarCollectionViewCell::kReuseIdentifier, path));
  // The item number is the day's index in the strip. Setting the date also sends the page's
  // request, so a page loads when the pager asks for it.
  if (auto date = dayPickerView_->daySource().dateForIndex(path.row)) page->setupForDate(*date);
  return page;
}

void KVBookingCalendarViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
  // The merchant is choosing a day: an answer that comes meanwhile must not move the pages
  // under the finger.
  if (&scrollView == collectionView_.get()) awaitingUpcoming_ = false;
}

void KVBookingCalendarViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) {
  // A drag that still glides is settled in scrollViewDidEndDecelerating, so one swipe is handled
  // and counted once.
  if (!willDecelerate) mt_pagesSettled(scrollView);
}

void KVBookingCalendarViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  mt_pagesSettled(scrollView);
}

void KVBookingCalendarViewController::mt_pagesSettled(ui::ScrollView& scrollView) {
  // Only the pager's own scrolling may change the day.
  if (&scrollView != collectionView_.get()) return;
  awaitingUpcoming_ = false;
  Tracking::GASendEventWithCategory("BOOKINGS", "CALENDAR_SWIPE_DATE");
  const double width = collectionView_->bounds().width();
  // Guards the division below while the pager has no width.
  if (width <= 0) return;
  // Rounding down absorbs a small excess: an offset of 760 at width 375 is page 2.
  const int page = static_cast<int>(std::floor(collectionView_->contentOffset().x / width));
  dayPickerView_->setCurrentDate(dayPickerView_->daySource().dateForIndex(page));
  // The pages already stand on this day, so it is only recorded and refreshDay is not called.
  lastDate_ = dayPickerView_->currentDate();
}
