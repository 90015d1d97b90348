#pragma once

#include <vector>

#include "Source/bookings/Module/MTCalendarBookingDO.h"
#include "platform/foundation/Date.h"

// One day of a month of the calendar: its UTC midnight and its bookings, earliest first.
class MTBookingDayRepresentation {
 public:
  MTBookingDayRepresentation() = default;
  MTBookingDayRepresentation(foundation::Date date, std::vector<MTCalendarBookingDO> bookings);
  static MTBookingDayRepresentation bookingDay(foundation::Date date, std::vector<MTCalendarBookingDO> bookings) {
    return MTBookingDayRepresentation(date, std::move(bookings));
  }
  // By date, earliest first; a booking without a date last; equal dates keep their order.
  static std::vector<MTCalendarBookingDO> sortedBookings(std::vector<MTCalendarBookingDO> bookings);

  foundation::Date date;
  std::vector<MTCalendarBookingDO> bookings;
  bool hasBookings() const { return !bookings.empty(); }
};
