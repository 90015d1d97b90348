/*
 * Counts units between two dates, moves dates by days or minutes, and finds a date's month bounds,
 * week of the month and ordinal suffix. The ten difference methods run through one local helper,
 * which has dateComponentsForCalendarUnit() do the arithmetic and then unpacks the single field it
 * set. The relation passed along, 0 or 1, is what separates the relative methods from the absolute
 * ones. The calendar work goes through currentCalendar(), so the results agree with each other on
 * where a day or month begins.
 */
#include "Source/shell/KolvaneCalendarUtilities.h"

#include <cmath>

using foundation::CalendarUnit;
using foundation::Date;

const foundation::Calendar& KolvaneCalendarUtilities::currentCalendar() {
  static const foundation::Calendar calendar = foundation::Calendar::utc();
  return calendar;
}

// The reference is to the thread's own formatter, so a format set by one caller stays in force for
// the next caller on that thread.
foundation::DateFormatter& KolvaneCalendarUtilities::dateFormatter() {
  thread_local foundation::DateFormatter formatter = [] {
    foundation::DateFormatter f;
    f.setTimeZone(currentCalendar().timeZone());
    return f;
  }();
  return formatter;
}

foundation::DateComponents KolvaneCalendarUtilities::dateComponentsForCalendarUnit(
    CalendarUnit unit, Date from, Date to, int relation) {
  const auto& calendar = currentCalendar();
  // Moving both dates to the start of their unit makes the count one of boundaries crossed: for
  // hours, 10:59 to 11:01 becomes 10:00 to 11:00 and gives 1, while another relation leaves the
  // two minutes as they are and gives 0.
  if (relation == 0) {
    from = calendar.startOf(unit, from);
    to = calendar.startOf(unit, to);
  }
  const int difference = calendar.difference(unit, from, to);
  foundation::DateComponents components;
  switch (unit) {
    case CalendarUnit::Year: components.year = difference; break;
    case CalendarUnit::Month: components.month = difference; break;
    case CalendarUnit::Day: components.day = difference; break;
    case CalendarUnit::Hour: components.hour = difference; break;
    case CalendarUnit::Minute: components.minute = difference; break;
    case CalendarUnit::Second: components.second = difference; break;
    default: break;
  }
  return components;
}

namespace {

// Reads back the field that belongs to the unit; minutes are the default branch, so a further unit
// needs its own case here.
int between(CalendarUnit unit, Date from, Date to, int relation) {
  const auto c = KolvaneCalendarUtilities::dateComponentsForCalendarUnit(unit, from, to, relation);
  switch (unit) {
    case CalendarUnit::Year: return c.year.value_or(0);
    case CalendarUnit::Month: return c.month.value_or(0);
    case CalendarUnit::Day: return c.day.value_or(0);
    case CalendarUnit::Hour: return c.hour.value_or(0);
    default: return c.minute.value_or(0);
  }
}

}  // namespace

int KolvaneCalendarUtilities::relativeMinutesBetweenDate(Date a, Date b) { return between(CalendarUnit::Minute, a, b, 0); }
int KolvaneCalendarUtilities::relativeHoursBetweenDate(Date a, Date b) { return between(CalendarUnit::Hour, a, b, 0); }
int KolvaneCalendarUtilities::relativeDaysBetweenDate(Date a, Date b) { return between(CalendarUnit::Day, a, b, 0); }
int KolvaneCalendarUtilities::relativeMonthsBetweenDate(Date a, Date b) { return between(CalendarUnit::Month, a, b, 0); }
int KolvaneCalendarUtilities::relativeYearsBetweenDate(Date a, Date b) { return between(CalendarUnit::Year, a, b, 0); }
int KolvaneCalendarUtilities::absoluteMinutesBetweenDate(Date a, Date b) { return between(CalendarUnit::Minute, a, b, 1); }
int KolvaneCalendarUtilities::absoluteHoursBetweenDate(Date a, Date b) { return between(CalendarUnit::Hour, a, b, 1); }
int KolvaneCalendarUtilities::absoluteDaysBetweenDate(Date a, Date b) { return between(CalendarUnit::Day, a, b, 1); }
int KolvaneCalendarUtilities::absoluteMonthsBetweenDate(Date a, Date b) { return between(CalendarUnit::Month, a, b, 1); }
int KolvaneCalendarUtilities::absoluteYearsBetweenDate(Date a, Date b) { return between(CalendarUnit::Year, a, b, 1); }

Date KolvaneCalendarUtilities::addNumberOfDays(int days, Date date) {
  return currentCalendar().addingDays(days, date);
}

Date KolvaneCalendarUtilities::addNumberOfMinutes(int minutes, Date date) {
  return currentCalendar().addingMinutes(minutes, date);
}

Date KolvaneCalendarUtilities::firstDateOfMonthForDate(Date date) {
  return currentCalendar().startOf(CalendarUnit::Month, date);
}

// Adds one day less than the month's length to its first day: in a month of 31 days, 30 days after
// the 1st is the 31st, at 00:00 UTC.
Date KolvaneCalendarUtilities::lastDateOfMonthForDate(Date date) {
  const auto& calendar = currentCalendar();
  return calendar.addingDays(calendar.numberOfDaysInMonth(date) - 1, firstDateOfMonthForDate(date));
}

int KolvaneCalendarUtilities::weekOfMonthForDate(Date date) {
  const auto& calendar = currentCalendar();
  const int day = calendar.component(CalendarUnit::Day, date);
  const int weekday = calendar.component(CalendarUnit::Weekday, date);
  const int firstWeekday = calendar.component(CalendarUnit::Weekday, firstDateOfMonthForDate(date));
  // Day minus weekday plus first weekday is the same for a whole week and grows by 7 each Sunday.
  // With Sunday as 1 and a month starting on Wednesday (4), Saturday the 4th gives 4 - 7 + 4 = 1,
  // week 1, and Sunday the 5th gives 5 - 1 + 4 = 8, week 2. The division must be in floating
  // point, since integer division would cut 1 / 7 to 0 before the rounding up.
  return static_cast<int>(std::ceil(static_cast<float>(day - weekday + firstWeekday) / 7.0f));
}

const char* KolvaneCalendarUtilities::suffixForDate(Date date) {
  const int day = currentCalendar().component(CalendarUnit::Day, date);
  // The teens go first because 11, 12 and 13 end in 1, 2 and 3 but take "th", whereas 21 falls
  // through to "st".
  if (day >= 10 && day <= 19) return "th";
  switch (day % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}
