#pragma once

#include <vector>

#include "Source/bookings/Module/MTBookingDayRepresentation.h"
#include "Source/bookings/Module/MTCalendarBookingDO.h"
#include "platform/foundation/Date.h"

// Cuts a month's bookings into one representation per day of the month (the date's UTC month).
// A booking belongs to the day on which it takes place in the device's time zone; the day is
// named by its UTC midnight. Bookings of other months are left out.
class MTBookingCalendarMapping {
 public:
  static std::vector<MTBookingDayRepresentation> bookingCalendarMappingForBookings(
      const std::vector<MTCalendarBookingDO>& bookings, foundation::Date month);
  // The local calendar day of the date, at 00:00 UTC.
  static foundation::Date mt_UTCTimeResetForDate(foundation::Date date);
};
