#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Calendar/KolvaneCalendarDayRecord.h"
#include "Source/bookings/Calendar/KolvaneCalendarMonthRecord.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/TimeZone.h"

// The date model of the month calendars. Month arithmetic runs in the shared UTC calendar;
// dates made from records are UTC midnights (exchanged with the bookings module) or local
// midnights (compared with today on screen), as each operation says. Nothing is cached.
class KolvaneCalendarDataSource {
 public:
  // Names in the current locale: weekdays Sunday first, months January first.
  static std::vector<std::string> shortWeekDaySymbols();
  static std::vector<std::string> weekDaySymbols();
  static std::vector<std::string> standaloneMonthSymbols();

  static std::vector<KolvaneCalendarMonthRecord> calendarMetaDataFrom(foundation::Date start, foundation::Date end);
  static std::vector<KolvaneCalendarDayRecord> daysOfMonth(const KolvaneCalendarMonthRecord& month);
  // Midnight of each day in the zone (none: the local zone).
  static std::vector<foundation::Date> datesOfMonth(const KolvaneCalendarMonthRecord& month,
                                                    const std::optional<foundation::TimeZone>& zone);
  static std::vector<foundation::Date> datesOfMonth(const KolvaneCalendarMonthRecord& month) {
    return datesOfMonth(month, std::nullopt);
  }
  static std::vector<foundation::Date> UTCBasedDatesOfMonth(const KolvaneCalendarMonthRecord& month);
  static foundation::Date dateFromMonthRecord(const KolvaneCalendarMonthRecord& month, std::uint64_t day,
                                              const std::optional<foundation::TimeZone>& zone);
  static std::vector<std::vector<foundation::Date>> UTCyearByDateStartingAt(foundation::Date start,
                                                                           foundation::Date endData);
  static std::vector<std::vector<foundation::Date>> yearByDateStartingAt(foundation::Date start,
                                                                        foundation::Date endData);
  // The month grid's section model.
  static std::vector<std::vector<KolvaneCalendarDayRecord>> yearByDayRecordStartingAt(foundation::Date start,
                                                                                    foundation::Date endData);

  static foundation::Date today();
  static foundation::Date nextYear();
  // The 1st of the current local month at 00:00 UTC, one year back / two years ahead: 37 months.
  static foundation::Date calculatedOneYearBeforeNow();
  static foundation::Date calcultatedTwoYearsFromNow();

  static foundation::Date UTCDateFromDayRecord(const KolvaneCalendarDayRecord& record);
  static foundation::Date UTCDateWithDay(std::uint64_t day, std::uint64_t month, std::uint64_t year,
                                         std::uint64_t hour = 0, std::uint64_t minutes = 0, std::uint64_t seconds = 0);
  // The record's day at local midnight.
  static foundation::Date dateFromDayRecord(const KolvaneCalendarDayRecord& record);
  // The last day of the date's UTC month at 23:59:59 UTC.
  static foundation::Date lastDayOfMonthForDate(foundation::Date date);
  // The instant at which the local clock reads what the UTC clock reads at `date`. The grid names
  // a day by its UTC midnight while a booking sits on its local day: this turns the grid's bounds
  // of a month (the 1st 00:00 and the last day 23:59:59, UTC) into those of the local month.
  static foundation::Date localDateWithUTCClockTimeOf(foundation::Date date);
};
