/*
 * Turns a flat list of bookings into one entry per day by giving bookings and days the same kind
 * of key, a UTC midnight, and matching on equality.
 */
#include "Source/bookings/Module/MTBookingCalendarMapping.h"

#include "Source/bookings/Calendar/KolvaneCalendarDataSource.h"
#include "platform/foundation/Calendar.h"

// Splits the date in the device's calendar and rebuilds it in UTC: 04:30 UTC on 6 March is still 5
// March at UTC-5, so it becomes 5 March 00:00 UTC.
foundation::Date MTBookingCalendarMapping::mt_UTCTimeResetForDate(foundation::Date date) {
  const auto parts = foundation::Calendar::current().components(date);
  return KolvaneCalendarDataSource::UTCDateWithDay(parts.day.value_or(1), parts.month.value_or(1),
                                                   parts.year.value_or(1));
}

std::vector<MTBookingDayRepresentation> MTBookingCalendarMapping::bookingCalendarMappingForBookings(
    const std::vector<MTCalendarBookingDO>& bookings, foundation::Date month) {
  std::vector<MTBookingDayRepresentation> days;
  const auto records = KolvaneCalendarMonthRecord::monthRecordsWithStartingDate(month, month);
  if (records.empty()) return days;
  const auto& record = records.front();
  // The pointers refer into the caller's list, which must stay unchanged during the call.
  std::vector<std::pair<foundation::Date, const MTCalendarBookingDO*>> keyed;
  for (const auto& booking : bookings) {
    if (booking.date) keyed.emplace_back(mt_UTCTimeResetForDate(*booking.date), &booking);
  }
  for (long day = 1; day <= record.numberOfDays(); ++day) {
    const foundation::Date date = KolvaneCalendarDataSource::UTCDateWithDay(day, record.month(), record.year());
    std::vector<MTCalendarBookingDO> ofDay;
    for (const auto& [key, booking] : keyed) {
      if (key == date) ofDay.push_back(*booking);
    }
    // Days without bookings are added too.
    days.push_back(MTBookingDayRepresentation::bookingDay(date, std::move(ofDay)));
  }
  return days;
}
