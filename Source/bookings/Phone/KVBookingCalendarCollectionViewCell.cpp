/*
 * Loads the reservations of one day and lists them in a table, with an empty state lying over or
 * under that table. setupForDate stores the day and starts refreshInfo; its answer is filtered and
 * sorted into bookings_, which updateList narrows to dayBookings_, the list the table callbacks
 * read. The order of the two overlapping views is itself the state: whichever is in front is what
 * the merchant sees. A reused page must go through setupForDate again, because prepareForReuse
 * drops the date and any running request.
 */
#include "Source/bookings/Phone/KVBookingCalendarCollectionViewCell.h"

#include <algorithm>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVBookingAPIClient.h"
#include "Source/backend/model/KVBooking.h"
#include "Source/bookings/Phone/KVBookingCalendarViewCell.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/KVTableHeaderView.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Text.h"
#include "platform/net/Errors.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

namespace {
// One sizing row for every page: heights come from a row laid out for the booking.
std::shared_ptr<KVBookingCalendarViewCell>& sizingRow() {
  // A function-local static starts out null, so no row is built until heightForRow first needs
  // one; after that the same row is measured again and again.
  static std::shared_ptr<KVBookingCalendarViewCell> row;
  return row;
}
}  // namespace

KVBookingCalendarCollectionViewCell::KVBookingCalendarCollectionViewCell(const ui::Rect& frame)
    : ui::CollectionViewCell(frame) {}

std::shared_ptr<KVBookingCalendarCollectionViewCell> KVBookingCalendarCollectionViewCell::create() {
  // The size is only a starting value; the resizing masks and layoutSubviews fit the views to the
  // real page.
  auto page = std::make_shared<KVBookingCalendarCollectionViewCell>(ui::Rect{0, 0, 375, 500});
  auto content = page->contentView();
  content->setBackgroundColor(C::MTBackgroundGrayColor());
  page->tableView_ = std::make_shared<ui::TableView>(content->bounds());
  page->tableView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  page->tableView_->setBackgroundColor(C::MTBackgroundGrayColor());
  page->tableView_->setAccessibilityIdentifier("bookings_day_list");
  page->tableView_->registerCell(KVBookingCalendarViewCell::kReuseIdentifier,
                                 [](const std::string&) { return KVBookingCalendarViewCell::create(); });
  // The cover starts below the header height, so the day's title stays readable while the empty
  // state is in front.
  page->noBookingsView_ = std::make_shared<ui::View>(
      ui::Rect{0, kHeaderHeight, content->bounds().width(), content->bounds().height() - kHeaderHeight});
  page->noBookingsView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  page->noBookingsView_->setBackgroundColor(C::MTBackgroundGrayColor());
  page->noBookingsLabel_ = MTBookingStyle::label({20, 60, content->bounds().width() - 40, 60},
                                                 MTBookingStyle::light(20), C::MTLightGrayColor(),
                                                 ui::TextAlignment::Center, 2);
  page->noBookingsLabel_->setAutoresizingMask(A::FlexibleWidth);
  page->noBookingsView_->addSubview(page->noBookingsLabel_);
  page->retryButton_ = ui::Button::create(ui::ButtonType::Custom);
  // The button fills the cover, so a tap anywhere on the empty state loads the day again.
  page->retryButton_->setFrame({0, 0, content->bounds().width(), content->bounds().height()});
  page->retryButton_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  page->retryButton_->setAccessibilityIdentifier("bookings_day_retry");
  page->noBookingsView_->addSubview(page->retryButton_);
  content->addSubview(page->tableView_);
  // Added last, the cover is in front: a new page shows it without text until the first answer
  // arrives.
  content->addSubview(page->noBookingsView_);
  // The target has to be a shared pointer to the page, which is why this is wired here and not in
  // the constructor.
  page->retryButton_->addTarget(page, &KVBookingCalendarCollectionViewCell::retryAction,
                                ui::ControlEvent::TouchUpInside);
  return page;
}

void KVBookingCalendarCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const ui::Rect b = contentView()->bounds();
  tableView_->setFrame(b);
  // A page 500 high leaves 470 for the cover; a page lower than the header gives 0 and not a
  // negative height.
  noBookingsView_->setFrame({0, kHeaderHeight, b.width(), std::max(0.0, b.height() - kHeaderHeight)});
  noBookingsLabel_->setFrame({20, 60, b.width() - 40, 60});
}

bool KVBookingCalendarCollectionViewCell::showsEmptyState() {
  // The last subview is the one drawn on top, so no separate flag has to be kept in step with the
  // views.
  const auto& subviews = contentView()->subviews();
  return !subviews.empty() && subviews.back() == noBookingsView_;
}

void KVBookingCalendarCollectionViewCell::prepareForReuse() {
  ui::CollectionViewCell::prepareForReuse();
  // The number goes up before the cancel, so even an answer delivered from inside cancel() counts
  // as outdated and cannot fill the page for its next day.
  ++request_;
  if (dataTask_) dataTask_->cancel();
  // The outdated answer returns before it clears the task, so it is cleared here; otherwise
  // isLoading would stay true.
  dataTask_.reset();
  date_.reset();
  noBookingsLabel_->setText("");
  contentView()->bringSubviewToFront(noBookingsView_);
  dayBookings_.clear();
  tableView_->reloadData();
}

void KVBookingCalendarCollectionViewCell::setupForDate(foundation::Date date) {
  date_ = date;
  dayBookings_.clear();
  // An opened row belongs to the day shown before, so the new day starts with none open.
  expandedRow_ = -1;
  // Pages are reused for other days; the check keeps a second refresh control from being added to
  // the same table.
  if (!refreshControl_) {
    refreshControl_ = std::make_shared<ui::RefreshControl>();
    tableView_->addSubview(refreshControl_);
    refreshControl_->addTarget(sharedAs<KVBookingCalendarCollectionViewCell>(),
                               &KVBookingCalendarCollectionViewCell::refreshInfo, ui::ControlEvent::ValueChanged);
  }
  auto self = sharedAs<KVBookingCalendarCollectionViewCell>();
  // Delegate and data source are set before refreshInfo, because an answer can come within that
  // call and reload the table at once.
  tableView_->setDelegate(self);
  tableView_->setDataSource(self);
  refreshInfo();
}

void KVBookingCalendarCollectionViewCell::refreshInfo() {
  if (!date_) return;
  auto client = KVAPI::bookingClient();
  const unsigned long request = ++request_;
  std::weak_ptr<KVBookingCalendarCollectionViewCell> weak = sharedAs<KVBookingCalendarCollectionViewCell>();
  // The closure holds the page weakly, so a slow request does not keep a discarded page alive.
  auto completion = [weak, request](const std::optional<std::vector<std::shared_ptr<KVBooking>>>& bookings,
                                    const std::optional<foundation::DomainError>& error) {
    auto self = weak.lock();
    if (!self || request != self->request_) return;
    self->dataTask_.reset();
    if (self->refreshControl_) self->refreshControl_->endRefreshing();
    // A cancelled request is not a failure to report, so what the page shows is left alone.
    if (error && error->code() == net::kErrorCancelled) return;
    if (error || !bookings) {
      // A back end without the day request has nothing to show, which is no failure.
      const bool notOffered = error && error->code() == KVError::kNotOfferedOnThisBackEnd;
      self->mt_showEmptyState(notOffered ? "bookings_no_reservations_day_title" : "bookings_error_network_retry");
      return;
    }
    auto kept = KVBooking::filterCalendarReservations(*bookings);
    // Dated bookings come first in time order, undated ones last, and equal ones keep their order:
    // 19:00, none, 12:00 becomes 12:00, 19:00, none. Two undated bookings compare as equal, which
    // the sort needs for a consistent order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
      const auto left = a->sortingDate();
      const auto right = b->sortingDate();
      if (!left || !right) return left.has_value() && !right.has_value();
      return *left < *right;
    });
    self->bookings_ = std::move(kept);
    self->updateList();
  };
  if (!client) {
    // Without a client the same completion runs directly, so the page ends in the "no
    // reservations" state and the refresh control still stops.
    completion(std::nullopt, KVError::errorWithCode(KVError::kNotOfferedOnThisBackEnd));
    return;
  }
  auto task = client->getCalendarBookings24HoursFrom(*date_, completion);
  // The answer may already have come (a back end without the request answers at once).
  if (request == request_ && task) dataTask_ = task;
}

void KVBookingCalendarCollectionViewCell::mt_showEmptyState(const std::string& key) {
  noBookingsLabel_->setText(KVLocalizedString(key));
  contentView()->bringSubviewToFront(noBookingsView_);
}

void KVBookingCalendarCollectionViewCell::updateList() {
  dayBookings_.clear();
  if (date_) {
    // Both sides are reduced to their local day before comparing, so the time of day in date_ does
    // not matter. Bookings without a date, or on a neighbouring day, stay in bookings_ but get no
    // row.
    const auto day = NSDateAddon::localDay(*date_);
    for (const auto& booking : bookings_) {
      const auto when = booking->sortingDate();
      if (when && NSDateAddon::localDay(*when) == day) dayBookings_.push_back(booking);
    }
  }
  if (!dayBookings_.empty()) {
    contentView()->sendSubviewToBack(noBookingsView_);
  } else {
    mt_showEmptyState("bookings_no_reservations_day_title");
  }
  // The reload also runs for an empty day, so that no old rows remain beneath the cover.
  tableView_->reloadData();
}

std::string KVBookingCalendarCollectionViewCell::headerTitle() const {
  if (!date_) return "";
  std::string weekday = NSDateAddon::localeWeekday(*date_);
  // Some languages write weekdays in lower case, so "lundi" becomes "Lundi" at the start of the
  // title.
  weekday = foundation::Text::capitalized(weekday, foundation::Locale::current());
  std::string title = weekday + " " + NSDateAddon::localeDateString(*date_);
  if (NSDateAddon::isToday(*date_)) title = KVLocalizedString("general_today") + ", " + title;
  return title;
}

int KVBookingCalendarCollectionViewCell::numberOfRows(ui::TableView&, int) {
  return static_cast<int>(dayBookings_.size());
}

std::shared_ptr<ui::TableViewCell> KVBookingCalendarCollectionViewCell::cellForRow(ui::TableView& table,
                                                                                   ui::IndexPath path) {
  auto row = std::dynamic_pointer_cast<KVBookingCalendarViewCell>(
      table.dequeueReusableCell(KVBookingCalendarViewCell::kReuseIdentifier, path));
  const auto index = static_cast<std::size_t>(std::max(0, path.row));
  // An index past the list leaves the row unfilled instead of reading beyond dayBookings_.
  if (row && index < dayBookings_.size()) row->setupForBooking(dayBookings_[index], expandedRow_ == path.row);
  return row;
}

std::shared_ptr<ui::View> KVBookingCalendarCollectionViewCell::viewForHeader(ui::TableView& table, int) {
  auto header = KVTableHeaderView::create({0, 0, table.bounds().width(), kHeaderHeight});
  if (auto title = header->titleLabel()) title->setText(headerTitle());
  return header;
}

std::optional<double> KVBookingCalendarCollectionViewCell::heightForHeader(ui::TableView&, int) {
  return kHeaderHeight;
}

std::optional<double> KVBookingCalendarCollectionViewCell::heightForRow(ui::TableView& table, ui::IndexPath path) {
  const auto index = static_cast<std::size_t>(std::max(0, path.row));
  if (index >= dayBookings_.size()) return KVBookingCalendarViewCell::kCollapsedHeight;
  auto& sizing = sizingRow();
  if (!sizing) sizing = KVBookingCalendarViewCell::create();
  // The measuring row takes the table's width first, because the wrapping of the texts, and so the
  // height, depends on it.
  sizing->setFrame({0, 0, table.bounds().width(), KVBookingCalendarViewCell::kCollapsedHeight});
  sizing->contentView()->setFrame(sizing->bounds());
  // Booking and open state are the same as in cellForRow, so the measured height fits the row that
  // is drawn.
  return sizing->calculateHeightForBooking(dayBookings_[index], expandedRow_ == path.row);
}

void KVBookingCalendarCollectionViewCell::didSelectRow(ui::TableView& table, ui::IndexPath path) {
  table.deselectRow(path, true);
  // At most one row is open. With none open (-1), tapping row 2 opens it, tapping row 4 then moves
  // the opening there, and tapping row 4 again gives -1.
  expandedRow_ = expandedRow_ == path.row ? -1 : path.row;
  // Heights and texts of both the closing and the opening row change, so the whole table is
  // reloaded.
  table.reloadData();
}
