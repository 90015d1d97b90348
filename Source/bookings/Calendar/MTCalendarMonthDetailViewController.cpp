/*
 * Feeds a month of days and bookings to the list, one section per day, and handles its selection
 * and scrolling. New data arrives through updateCalendarWithBookingRepresentations(), which stores
 * it and reloads; the data source methods then read it through mt_day(). A tap expands a row by
 * recording its path in selectedIndexPath_ and having the list ask for sizes again, with
 * sizeForItem() choosing the height. Scrolling by the user is tracked so the delegate hears which
 * day has come to the top, while scrollToIndexPath() moves the list the other way, on the caller's
 * request.
 */
#include "Source/bookings/Calendar/MTCalendarMonthDetailViewController.h"

#include <algorithm>
#include <cmath>

#include "Source/bookings/Calendar/MTCalendarMonthDetailCollectionViewCell.h"
#include "Source/bookings/Calendar/MTCalendarMonthDetailPlaceholderCollectionViewCell.h"
#include "Source/bookings/Calendar/MTCalendarMonthDetailSectionHeaderReusableview.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"

void MTCalendarMonthDetailViewController::loadView() {
  ui::ViewController::loadView();
  auto root = view();
  monthDetailView_ = MTCalendarMonthDetailView::create(root->bounds());
  monthDetailView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->addSubview(monthDetailView_);
  // The list is handed a shared pointer to this controller, so the controller itself must be owned
  // by one before its view loads.
  auto self = sharedAs<MTCalendarMonthDetailViewController>();
  monthDetailView_->collectionView()->setDelegate(self);
  monthDetailView_->collectionView()->setDataSource(self);
}

void MTCalendarMonthDetailViewController::viewWillLayoutSubviews() {
  ui::ViewController::viewWillLayoutSubviews();
  // Row widths follow the view's width after a rotation.
  if (monthDetailView_) monthDetailView_->layout()->invalidateLayout();
}

void MTCalendarMonthDetailViewController::updateCalendarWithBookingRepresentations(
    const std::optional<std::vector<MTBookingDayRepresentation>>& days) {
  days_ = days;
  // Called for its side effect: it loads the view if that has not happened yet, and
  // monthDetailView_ is null until then.
  view();
  if (days_ && !days_->empty()) {
    const auto& last = days_->back();
    // A day without bookings still shows one placeholder row, so it counts as 1, matching
    // numberOfItems(). With no days at all the previous count is kept.
    monthDetailView_->setNumberOfElementsInLastSection(
        last.bookings.empty() ? 1u : static_cast<std::uint32_t>(last.bookings.size()));
  }
  monthDetailView_->collectionView()->reloadData();
}

// Null stands for no data or a section out of range, and callers check for it. The pointer leads
// into days_ and is valid only until the next update replaces it.
const MTBookingDayRepresentation* MTCalendarMonthDetailViewController::mt_day(int section) const {
  if (!days_ || section < 0 || static_cast<std::size_t>(section) >= days_->size()) return nullptr;
  return &(*days_)[static_cast<std::size_t>(section)];
}

std::string MTCalendarMonthDetailViewController::descriptionString(const MTCalendarBookingDO& booking) {
  const std::string party =
      booking.isGroup() ? KVLocalizedFormat("bookings_party_size", {std::to_string(booking.groupSize)}) + ", " : "";
  const std::string phone = booking.phone && !booking.phone->empty() ? *booking.phone : "";
  return booking.formattedName.value_or("") + ", " + party + " " + phone;
}

int MTCalendarMonthDetailViewController::numberOfSections(ui::CollectionView&) {
  return days_ ? static_cast<int>(days_->size()) : 0;
}

int MTCalendarMonthDetailViewController::numberOfItems(ui::CollectionView&, int section) {
  const auto* day = mt_day(section);
  // At least one item per known day, which gives cellForItem() a place for the placeholder.
  return day ? std::max<int>(1, static_cast<int>(day->bookings.size())) : 0;
}

std::shared_ptr<ui::CollectionViewCell> MTCalendarMonthDetailViewController::cellForItem(ui::CollectionView& collection,
                                                                                        ui::IndexPath path) {
  const auto* day = mt_day(path.section);
  if (!day || !day->hasBookings()) {
    return collection.dequeueReusableCell(MTCalendarMonthDetailPlaceholderCollectionViewCell::kReuseIdentifier, path);
  }
  auto row = std::dynamic_pointer_cast<MTCalendarMonthDetailCollectionViewCell>(
      collection.dequeueReusableCell(MTCalendarMonthDetailCollectionViewCell::kReuseIdentifier, path));
  // Clamps the row into the list: with 3 bookings, row 5 reads index 2 and a negative row reads
  // index 0. The subtraction needs a non-empty list, hence the hasBookings() check first.
  const auto& booking = day->bookings[std::min<std::size_t>(static_cast<std::size_t>(std::max(0, path.row)),
                                                            day->bookings.size() - 1)];
  row->setTimeString(booking.formattedDate);
  row->setTitleString(booking.title);
  // Passing no value clears the text a reused row may have kept from another booking.
  row->setQuestionString(booking.isQuestionAvailable() ? booking.question : std::nullopt);
  row->setAnswerString(booking.isQuestionAvailable() ? booking.answer : std::nullopt);
  row->setDescriptionString(descriptionString(booking));
  row->showChevronClosed(selectedIndexPath_ && *selectedIndexPath_ == path);
  // Comes after setTimeString(), because it strikes through the time already in the label and
  // setTimeString() would remove the strike.
  row->setAcceptedBooking(booking.status == MTBookingStatusConfirmed, booking.status == MTBookingStatusUserDeclined);
  return row;
}

std::shared_ptr<ui::CollectionReusableView> MTCalendarMonthDetailViewController::viewForSupplementaryElement(
    ui::CollectionView& collection, const std::string& kind, ui::IndexPath path) {
  auto header = std::dynamic_pointer_cast<MTCalendarMonthDetailSectionHeaderReusableview>(
      collection.dequeueReusableSupplementaryView(kind, MTCalendarMonthDetailSectionHeaderReusableview::kReuseIdentifier,
                                                  path));
  if (!header) return nullptr;
  // Built on first use and kept for later headings. Formatting in UTC matters: midnight UTC on 5
  // March is still the evening of 4 March five hours to the west, and the heading would name the
  // wrong day.
  if (!dateFormatter_) {
    // The day dates are midnight UTC.
    dateFormatter_ = std::make_unique<foundation::DateFormatter>("MMMM dd", foundation::Locale::current(),
                                                                 foundation::TimeZone::utc());
  }
  const auto* day = mt_day(path.section);
  header->setTitle(day ? dateFormatter_->string(day->date) : "");
  return header;
}

std::optional<ui::Size> MTCalendarMonthDetailViewController::sizeForItem(ui::CollectionView& collection,
                                                                        ui::IndexPath path) {
  // The 20 matches the section insets of 10 on either side.
  const double width = collection.bounds().width() - 20;
  const auto* day = mt_day(path.section);
  // A row is expanded only if it is the recorded path and the collection also lists it as
  // selected. The path alone is not enough, since didSelectItem() records it for rows that are
  // closing too.
  if (day && day->hasBookings() && selectedIndexPath_ && *selectedIndexPath_ == path) {
    const auto selected = collection.indexPathsForSelectedItems();
    const bool isSelected = std::find(selected.begin(), selected.end(), path) != selected.end();
    if (isSelected) {
      const auto& booking = day->bookings[std::min<std::size_t>(static_cast<std::size_t>(std::max(0, path.row)),
                                                                day->bookings.size() - 1)];
      const ui::Size bound{view()->bounds().width() - 20, 0};
      const double height =
          booking.isQuestionAvailable()
              ? MTCalendarMonthDetailCollectionViewCell::heightWithDealTitle(booking.title, booking.question,
                                                                            booking.answer, bound)
              : MTCalendarMonthDetailCollectionViewCell::heigthtWithDealTitle(booking.title, bound);
      return ui::Size{width, height};
    }
    // The recorded row is no longer selected, so it is forgotten here, as part of sizing. The
    // chevron update that follows a toggle relies on this to see the row as collapsed.
    selectedIndexPath_.reset();
  }
  return ui::Size{width, MTCalendarMonthDetailCollectionViewCell::defaultHeight()};
}

bool MTCalendarMonthDetailViewController::shouldSelectItem(ui::CollectionView&, ui::IndexPath path) {
  // A placeholder row takes no touches.
  const auto* day = mt_day(path.section);
  return day && day->hasBookings();
}

void MTCalendarMonthDetailViewController::didSelectItem(ui::CollectionView& collection, ui::IndexPath path) {
  // A second tap on the open row closes it: once deselected, the row fails the selection test in
  // sizeForItem() and gets the default height.
  if (selectedIndexPath_ && *selectedIndexPath_ == path) collection.deselectItem(path, true);
  // The old row is toggled before the new one, because each call overwrites selectedIndexPath_ and
  // the tapped path must be the one left in it.
  if (selectedIndexPath_) mt_toggleCellSizeForIndexPath(*selectedIndexPath_);
  mt_toggleCellSizeForIndexPath(path);
}

void MTCalendarMonthDetailViewController::mt_toggleCellSizeForIndexPath(ui::IndexPath path) {
  // Set before the batch update, as sizeForItem() compares against it while the list is laid out
  // again.
  selectedIndexPath_ = path;
  auto collection = monthDetailView_->collectionView();
  if (auto row = std::dynamic_pointer_cast<MTCalendarMonthDetailCollectionViewCell>(collection->cellForItem(path))) {
    row->hideChevron();
  }
  std::weak_ptr<MTCalendarMonthDetailViewController> weak = sharedAs<MTCalendarMonthDetailViewController>();
  // There are no changes to apply; the empty batch serves to have the rows sized again with
  // animation. The completion looks the cell up afresh, since the row may have scrolled away or
  // been reused, and holds the controller weakly.
  collection->performBatchUpdates({}, [weak, path](bool) {
    auto self = weak.lock();
    if (!self) return;
    auto cell = self->monthDetailView_->collectionView()->cellForItem(path);
    if (auto row = std::dynamic_pointer_cast<MTCalendarMonthDetailCollectionViewCell>(cell)) {
      row->showChevronClosed(self->selectedIndexPath_ && *self->selectedIndexPath_ == path);
    }
  });
}

void MTCalendarMonthDetailViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
  // Marks the scroll as the user's, so that movement caused by scrollToIndexPath() is not reported
  // back to the delegate as a change of day.
  scrollingTriggeredByUser_ = true;
}

void MTCalendarMonthDetailViewController::scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) {
  // If the list is still coasting, the flag stays set until scrollViewDidEndDecelerating(), so
  // days passed on the way are reported too.
  if (!willDecelerate) scrollingTriggeredByUser_ = false;
}

void MTCalendarMonthDetailViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
  scrollingTriggeredByUser_ = false;
}

void MTCalendarMonthDetailViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  if (!scrollingTriggeredByUser_) return;
  auto collection = monthDetailView_->collectionView();
  const ui::Point offset = scrollView.contentOffset();
  // Looks for a row halfway across and 100 below the visible top: at an offset of 300 in a list
  // 768 wide, the point is (384, 400). Where no item lies at that point, as over a heading or a
  // gap, the current day is kept.
  const ui::Point probe{std::round(collection->bounds().width() / 2) + offset.x, offset.y + 100};
  const auto path = collection->indexPathForItemAtPoint(probe);
  // Until a change has been recorded the first day counts as current, so scrolling within it
  // reports nothing.
  const int current = indexPathDayRepresentation_ ? indexPathDayRepresentation_->section : 0;
  if (!path || path->section == current) return;
  // Stored before the delegate is called, so each day is reported once when it is reached and not
  // on every scroll event.
  indexPathDayRepresentation_ = ui::IndexPath::forItem(0, path->section);
  if (auto delegate = delegate_.lock()) {
    delegate->calendarMonthDetailViewControllerDidScrollToIndexPath(*this, *indexPathDayRepresentation_);
  }
}

void MTCalendarMonthDetailViewController::scrollToIndexPath(ui::IndexPath path, bool animated) {
  if (!days_) return;
  auto collection = monthDetailView_->collectionView();
  // The incoming path carries the day in its row, and that becomes the section here; the target is
  // that day's first item.
  const auto target = ui::IndexPath::forItem(0, path.row);
  // Brings the layout up to date first, so that the item's position reflects data that was only
  // just reloaded.
  collection->layoutIfNeeded();
  const auto attributes = collection->layoutAttributesForItem(target);
  const double y = attributes ? attributes->frame.minY() : 0;
  // The day's 75-high heading sits directly above its first row. For a row at 1000, the unanimated
  // jump goes to 915 and shows the whole heading with 10 to spare; the animated one goes to 955,
  // which cuts off the heading's top 30 but leaves its title, in the lower half, in view.
  collection->setContentOffset({0, y - (animated ? 45 : 85)}, animated);
}
