#pragma once

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"

// Calendar arithmetic in one shared Gregorian calendar fixed to UTC (the booking calendars).
// Years, months and days taken from a date are those of UTC.
class KolvaneCalendarUtilities {
 public:
  // The shared calendar: current locale, time zone "UTC".
  static const foundation::Calendar& currentCalendar();
  // A plain formatter in the shared calendar's time zone, one per thread.
  static foundation::DateFormatter& dateFormatter();
  static int daysPerWeek() { return 7; }

  // The difference in `unit` (Year, Month, Day, Hour or Minute). Relation 0 first moves both
  // dates to the start of their unit, so it counts unit boundaries crossed; any other relation
  // counts whole units elapsed. Only the field of `unit` is set.
  static foundation::DateComponents dateComponentsForCalendarUnit(foundation::CalendarUnit unit,
                                                                  foundation::Date from,
                                                                  foundation::Date to, int relation);

  static int relativeMinutesBetweenDate(foundation::Date from, foundation::Date to);
  static int relativeHoursBetweenDate(foundation::Date from, foundation::Date to);
  static int relativeDaysBetweenDate(foundation::Date from, foundation::Date to);
  static int relativeMonthsBetweenDate(foundation::Date from, foundation::Date to);
  static int relativeYearsBetweenDate(foundation::Date from, foundation::Date to);
  static int absoluteMinutesBetweenDate(foundation::Date from, foundation::Date to);
  static int absoluteHoursBetweenDate(foundation::Date from, foundation::Date to);
  static int absoluteDaysBetweenDate(foundation::Date from, foundation::Date to);
  static int absoluteMonthsBetweenDate(foundation::Date from, foundation::Date to);
  static int absoluteYearsBetweenDate(foundation::Date from, foundation::Date to);

  static foundation::Date addNumberOfDays(int days, foundation::Date date);
  static foundation::Date addNumberOfMinutes(int minutes, foundation::Date date);

  // 00:00:00 UTC of the first / last day of the date's month.
  static foundation::Date firstDateOfMonthForDate(foundation::Date date);
  static foundation::Date lastDateOfMonthForDate(foundation::Date date);
  // Week of the month from 1; weeks begin on Sunday, the days before the first Sunday are week 1.
  static int weekOfMonthForDate(foundation::Date date);
  // "st", "nd", "rd" or "th" for the day of the month.
  static const char* suffixForDate(foundation::Date date);
};
