#pragma once

#include <optional>

#include "platform/foundation/Date.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"

namespace foundation {

enum class CalendarUnit { Era, Year, Month, Day, Hour, Minute, Second, Weekday, WeekOfMonth };

// Broken-down date. Unset fields are nothing; weekday is 1 = Sunday ... 7 = Saturday.
struct DateComponents {
  std::optional<int> era{};
  std::optional<int> year{};
  std::optional<int> month{};  // 1...12
  std::optional<int> day{};    // 1...31
  std::optional<int> hour{};
  std::optional<int> minute{};
  std::optional<int> second{};
  std::optional<int> weekday{};
  std::optional<int> weekOfMonth{};
  bool operator==(const DateComponents&) const = default;
};

// A Gregorian calendar in a time zone. The locale decides only the first weekday (and so the
// week of month). Arithmetic is calendar arithmetic: adding days or months keeps the local time
// of day; adding a month to Jan 31 gives the last day of February.
class Calendar {
 public:
  // The current calendar: system time zone, current locale.
  Calendar();
  Calendar(TimeZone timeZone, Locale locale);
  static Calendar current() { return Calendar(); }
  // Current locale, time zone "UTC".
  static Calendar utc();

  const TimeZone& timeZone() const { return timeZone_; }
  void setTimeZone(TimeZone zone) { timeZone_ = std::move(zone); }
  const Locale& locale() const { return locale_; }
  void setLocale(Locale locale) { locale_ = std::move(locale); }
  // 1 = Sunday (US), 2 = Monday (most of Europe).
  int firstWeekday() const;

  // Every field filled in.
  DateComponents components(Date date) const;
  int component(CalendarUnit unit, Date date) const;
  // Whole units from `from` to `to` (negative when `to` is earlier), by calendar fields: one day
  // from 10:00 to 09:59 the next day is 0 days.
  int difference(CalendarUnit unit, Date from, Date to) const;

  Date startOfDay(Date date) const;
  // The start of the Year, Month, Day (Weekday/WeekOfMonth: the week), Hour or Minute holding `date`.
  Date startOf(CalendarUnit unit, Date date) const;
  // Adds `amount` units (Year, Month, Day, Hour, Minute, Second); nothing for other units.
  std::optional<Date> adding(CalendarUnit unit, int amount, Date date) const;
  Date addingDays(int days, Date date) const;
  Date addingMinutes(int minutes, Date date) const;
  Date addingMonths(int months, Date date) const;

  // The date for the given fields in this calendar's zone (missing fields: year 1, month 1,
  // day 1, time 00:00:00); nothing for out-of-range fields (month 13, day 32, hour 25).
  std::optional<Date> date(const DateComponents& components) const;
  // Number of days of the month holding `date` (28...31).
  int numberOfDaysInMonth(Date date) const;
  // Week of the month holding `date` (1-based, by the locale's first weekday) and the number
  // of weeks that month spans.
  int weekOfMonth(Date date) const;
  int numberOfWeeksInMonth(Date date) const;
  bool isDateInToday(Date date) const;
  bool isSameDay(Date a, Date b) const;

 private:
  TimeZone timeZone_;
  Locale locale_;
};

}  // namespace foundation
