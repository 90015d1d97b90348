/*
 * Sorts a day's bookings while the day is being constructed, so bookingDay callers may pass them
 * in any order.
 */
#include "Source/bookings/Module/MTBookingDayRepresentation.h"

#include <algorithm>
#include <utility>

MTBookingDayRepresentation::MTBookingDayRepresentation(foundation::Date date, std::vector<MTCalendarBookingDO> bookings)
    : date(date), bookings(sortedBookings(std::move(bookings))) {}

std::vector<MTCalendarBookingDO> MTBookingDayRepresentation::sortedBookings(std::vector<MTCalendarBookingDO> bookings) {
  std::stable_sort(bookings.begin(), bookings.end(), [](const auto& a, const auto& b) {
    // When both dates are missing this is false either way, as a strict weak order requires.
    if (!a.date || !b.date) return a.date.has_value() && !b.date.has_value();
    return *a.date < *b.date;
  });
  return bookings;
}
