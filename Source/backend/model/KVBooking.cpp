/*
 * Answers questions about one booking's status, name and date, and selects bookings from lists by
 * status, date and the merchant's seen mark. The filters run through keep(), which passes over
 * null entries, keeps the input order and returns a new list sharing the same booking objects.
 * Whether a booking is still ahead is judged by sortingDate(), which also serves valueForKey() and
 * the deletion by date range.
 */
#include "Source/backend/model/KVBooking.h"

#include <algorithm>
#include <functional>

#include "Source/backend/model/KVBookingTimeSegment.h"
#include "Source/backend/model/KVStatusText.h"
#include "platform/foundation/Date.h"

bool KVBooking::isNew() const { return status() == kStatusRequested; }
bool KVBooking::isUrgent() const { return status() == kStatusUrgent; }
bool KVBooking::isRescheduled() const { return status() == kStatusReschedule; }
bool KVBooking::isConfirmed() const { return status() == kStatusConfirmed; }
bool KVBooking::isCancelled() const { return status() == kStatusUserDeclined; }
bool KVBooking::isDeclined() const { return status() == kStatusMerchantDeclined; }

std::string KVBooking::oneLineName() const {
  std::string name;
  if (auto first = firstName()) name += *first;
  if (auto last = lastName()) {
    // No space is put before a last name that stands alone; with neither name the result is empty.
    if (!name.empty()) name += ' ';
    name += *last;
  }
  return name;
}

std::optional<store::Date> KVBooking::sortingDate() const {
  if (auto selected = selectedTimeSegment()) {
    // A selected segment without a start falls through to the earliest date, which may itself be
    // missing.
    if (auto start = selected->startDate()) return start;
  }
  return earliestDate();
}

store::Value KVBooking::valueForKey(std::string_view key) const {
  // This key is computed rather than read from the base class, so it is caught before the lookup
  // there; a booking without a date gives an empty value.
  if (key == KVBookingAttributes::sortingDate()) {
    auto date = sortingDate();
    return date ? store::Value(*date) : store::Value();
  }
  return _KVBooking::valueForKey(key);
}

namespace {

using Bookings = KVBooking::Bookings;

Bookings keep(const Bookings& bookings, const std::function<bool(const KVBooking&)>& test) {
  Bookings kept;
  for (const auto& booking : bookings) {
    if (booking && test(*booking)) kept.push_back(booking);
  }
  return kept;
}

bool fromNow(const KVBooking& booking, store::Date now) {
  auto date = booking.sortingDate();
  // A date equal to now still counts. A booking without any date fails, so the filters that use
  // this test leave it out.
  return date && *date >= now;
}

bool statusIs(const KVBooking& booking, const char* status) {
  return KVStatusText::equalIgnoringCase(booking.status(), status);
}

Bookings pendingWithStatus(const Bookings& bookings, const char* status) {
  // The time is read once, so that the whole list is measured against the same moment.
  const store::Date now = foundation::Date::now();
  return keep(bookings, [&](const KVBooking& b) { return statusIs(b, status) && fromNow(b, now); });
}

}  // namespace

Bookings KVBooking::filterPendingReservations(const Bookings& bookings) {
  const store::Date now = foundation::Date::now();
  return keep(bookings, [&](const KVBooking& b) {
    // Selects by exclusion: any status other than these two passes. An unseen upcoming booking
    // that the user declined is therefore returned here and by
    // filterCancelledPendingReservations() too.
    return !statusIs(b, kStatusConfirmed) && !statusIs(b, kStatusMerchantDeclined) &&
           !b.merchantSeenValue() && fromNow(b, now);
  });
}

Bookings KVBooking::filterNewPendingReservations(const Bookings& bookings) {
  return pendingWithStatus(bookings, kStatusRequested);
}

Bookings KVBooking::filterUrgentPendingReservations(const Bookings& bookings) {
  return pendingWithStatus(bookings, kStatusUrgent);
}

Bookings KVBooking::filterRescheduledPendingReservations(const Bookings& bookings) {
  return pendingWithStatus(bookings, kStatusReschedule);
}

Bookings KVBooking::filterCancelledPendingReservations(const Bookings& bookings) {
  const store::Date now = foundation::Date::now();
  return keep(bookings, [&](const KVBooking& b) {
    return statusIs(b, kStatusUserDeclined) && !b.merchantSeenValue() && fromNow(b, now);
  });
}

Bookings KVBooking::filterConfirmedFromNowReservations(const Bookings& bookings) {
  return pendingWithStatus(bookings, kStatusConfirmed);
}

Bookings KVBooking::filterCalendarReservations(const Bookings& bookings) {
  // Neither date nor seen mark is tested, so past and undated bookings stay in.
  return keep(bookings, [](const KVBooking& b) {
    return statusIs(b, kStatusConfirmed) || statusIs(b, kStatusUserDeclined) ||
           statusIs(b, kStatusMerchantDeclined);
  });
}

std::shared_ptr<KVBooking> KVBooking::firstExpiringReservations(const Bookings& bookings) {
  Bookings urgent = filterUrgentPendingReservations(bookings);
  // Earliest expiry first; a booking without expiry date sorts last.
  std::stable_sort(urgent.begin(), urgent.end(), [](const auto& a, const auto& b) {
    auto x = a->expirationDate();
    auto y = b->expirationDate();
    // With one expiry missing, the booking that has one goes first. With both missing neither
    // precedes the other, which keeps the ordering valid for the sort and leaves the two in input
    // order.
    if (!x || !y) return x.has_value() && !y.has_value();
    return *x < *y;
  });
  return urgent.empty() ? nullptr : urgent.front();
}

void KVBooking::deleteReservationsFrom(store::Date from, store::Date until) {
  for (const auto& booking : findAll()) {
    auto date = booking->sortingDate();
    // Both ends are included, undated bookings are kept, and a range whose start lies after its
    // end deletes nothing.
    if (date && *date >= from && *date <= until) booking->deleteEntity();
  }
}
