#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TimeZone.h"

// Date texts and day arithmetic. Wire texts (strFromZ, strFromISO8601) use the POSIX locale and
// the Gregorian calendar; display texts use the device's locale and time zone.
class NSDateAddon {
 public:
  using Style = foundation::DateFormatter::Style;

  // "yyyy-MM-dd'T'HH:mm:ss" in the device's time zone followed by that zone's offset at the
  // date ("+0100", "-0330").
  static std::string strFromISO8601(foundation::Date date);
  // "yyyy-MM-dd'T'HH:mm:ss'Z'" in UTC: the request date form.
  static std::string strFromZ(foundation::Date date);

  // The start of the date's day in `zone` (the device's zone when none).
  static foundation::Date localDayForTimeZone(foundation::Date date,
                                              const std::optional<foundation::TimeZone>& zone);
  static foundation::Date localDay(foundation::Date date) { return localDayForTimeZone(date, std::nullopt); }
  static foundation::Date loacalDayWithTimeZone(foundation::Date date,
                                                const std::optional<foundation::TimeZone>& zone) {
    return localDayForTimeZone(date, zone);
  }
  static bool isTodayWithTimeZone(foundation::Date date, const std::optional<foundation::TimeZone>& zone);
  static bool isToday(foundation::Date date) { return isTodayWithTimeZone(date, std::nullopt); }
  static bool isUTCToday(foundation::Date date) { return isTodayWithTimeZone(date, foundation::TimeZone::utc()); }
  static bool isYesterday(foundation::Date date);

  // Display texts in the device's locale and time zone.
  static std::string localeDateString(foundation::Date date);  // medium date
  static std::string localeDateStringWithDateStyle(foundation::Date date, Style dateStyle, Style timeStyle);
  static std::string localeTimeString(foundation::Date date);           // short time
  static std::string localeShortDateString(foundation::Date date);      // short date
  static std::string localeShortDateTimeString(foundation::Date date);  // short date, short time
  static std::string localeDateTimeString(foundation::Date date);       // medium date, short time
  static std::string localeStringWithFormat(foundation::Date date, const std::string& pattern);
  static std::string localeWeekday(foundation::Date date);  // "EEEE"

  // Whole calendar days from `from` to `to` in the device's calendar, plus 1.
  static int numberOfDaysTo(foundation::Date from, foundation::Date to);
  static foundation::Date dateByMovingCalendarDays(foundation::Date date, int days);
  static foundation::Date dateByAddingCalendarDays(foundation::Date date, int days) {
    return dateByMovingCalendarDays(date, days);
  }
  static foundation::Date dateBySubstractingCalendarDays(foundation::Date date, int days) {
    return dateByMovingCalendarDays(date, -days);
  }
  static bool isLaterThanDate(foundation::Date date, foundation::Date other) { return date > other; }
  // Later than the run loop's "now".
  static bool isDateInFuture(foundation::Date date) { return isLaterThanDate(date, foundation::Date::now()); }
};
