/*
 * Calendar arithmetic on top of ICU's Gregorian calendar. Each operation builds its own ICU
 * calendar from the stored zone and locale, loads a time into it, reads or changes fields and
 * converts the result back, so no ICU state passes from one call to the next. ICU counts months
 * from 0 and this interface from 1, so the shift is made wherever a month is read or set.
 */
#include "platform/foundation/Calendar.h"

#include <memory>

#include <unicode/gregocal.h>

#include "platform/foundation/detail/Icu.h"

namespace foundation {

namespace {

std::unique_ptr<icu::GregorianCalendar> makeCalendar(const TimeZone& zone, const Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  // The ICU calendar takes ownership of the zone, hence the release().
  auto cal = std::make_unique<icu::GregorianCalendar>(detail::createTimeZone(zone).release(),
                                                      detail::toIcu(locale), status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    // The first calendar already owns its zone, so the retry with the root locale needs a newly
    // created one.
    cal = std::make_unique<icu::GregorianCalendar>(detail::createTimeZone(zone).release(),
                                                   icu::Locale::getRoot(), status);
  }
  return cal;
}

std::optional<UCalendarDateFields> fieldFor(CalendarUnit unit) {
  switch (unit) {
    case CalendarUnit::Era: return UCAL_ERA;
    case CalendarUnit::Year: return UCAL_YEAR;
    case CalendarUnit::Month: return UCAL_MONTH;
    case CalendarUnit::Day: return UCAL_DATE;
    case CalendarUnit::Hour: return UCAL_HOUR_OF_DAY;
    case CalendarUnit::Minute: return UCAL_MINUTE;
    case CalendarUnit::Second: return UCAL_SECOND;
    case CalendarUnit::Weekday: return UCAL_DAY_OF_WEEK;
    case CalendarUnit::WeekOfMonth: return UCAL_WEEK_OF_MONTH;
  }
  // Reached only by a value outside the enumeration, so callers that pass a named unit may
  // dereference the result.
  return std::nullopt;
}

// A field that cannot be read becomes 0, which callers cannot tell from a real 0.
int get(icu::Calendar& cal, UCalendarDateFields field) {
  UErrorCode status = U_ZERO_ERROR;
  const int value = cal.get(field, status);
  return U_SUCCESS(status) ? value : 0;
}

Date timeOf(icu::Calendar& cal) {
  // ICU applies earlier set() calls only when the time or a field is asked for, so getTime is what
  // settles them.
  UErrorCode status = U_ZERO_ERROR;
  return detail::fromUDate(cal.getTime(status));
}

}  // namespace

Calendar::Calendar() : timeZone_(TimeZone::system()), locale_(Locale::current()) {}

Calendar::Calendar(TimeZone timeZone, Locale locale) : timeZone_(std::move(timeZone)), locale_(std::move(locale)) {}

Calendar Calendar::utc() { return Calendar(TimeZone::utc(), Locale::current()); }

int Calendar::firstWeekday() const { return makeCalendar(timeZone_, locale_)->getFirstDayOfWeek(); }

DateComponents Calendar::components(Date date) const {
  auto cal = makeCalendar(timeZone_, locale_);
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(detail::toUDate(date), status);
  DateComponents c;
  c.era = get(*cal, UCAL_ERA);
  c.year = get(*cal, UCAL_YEAR);
  c.month = get(*cal, UCAL_MONTH) + 1;
  c.day = get(*cal, UCAL_DATE);
  c.hour = get(*cal, UCAL_HOUR_OF_DAY);
  c.minute = get(*cal, UCAL_MINUTE);
  c.second = get(*cal, UCAL_SECOND);
  c.weekday = get(*cal, UCAL_DAY_OF_WEEK);
  c.weekOfMonth = get(*cal, UCAL_WEEK_OF_MONTH);
  return c;
}

int Calendar::component(CalendarUnit unit, Date date) const {
  auto cal = makeCalendar(timeZone_, locale_);
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(detail::toUDate(date), status);
  const int value = get(*cal, *fieldFor(unit));
  return unit == CalendarUnit::Month ? value + 1 : value;
}

int Calendar::difference(CalendarUnit unit, Date from, Date to) const {
  auto field = fieldFor(unit);
  // Both week units count whole weeks: from March 1 to March 16 is 15 days, so 2.
  if (unit == CalendarUnit::Weekday || unit == CalendarUnit::WeekOfMonth) field = UCAL_WEEK_OF_YEAR;
  auto cal = makeCalendar(timeZone_, locale_);
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(detail::toUDate(from), status);
  // Eras only tell whether they differ: the answer is 0 or 1 and never negative, whichever date is
  // earlier.
  if (unit == CalendarUnit::Era) return get(*cal, UCAL_ERA) == component(CalendarUnit::Era, to) ? 0 : 1;
  // fieldDifference moves the calendar toward `to` while it counts, so `cal` no longer stands at
  // `from` afterwards.
  const int value = cal->fieldDifference(detail::toUDate(to), *field, status);
  return U_SUCCESS(status) ? value : 0;
}

Date Calendar::startOfDay(Date date) const { return startOf(CalendarUnit::Day, date); }

Date Calendar::startOf(CalendarUnit unit, Date date) const {
  auto cal = makeCalendar(timeZone_, locale_);
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(detail::toUDate(date), status);
  if (unit == CalendarUnit::Weekday || unit == CalendarUnit::WeekOfMonth) {
    // Days since the week began; the 7 keeps the value from going negative. With Monday (2) first,
    // Wednesday gives (4 - 2 + 7) % 7 = 2 and Sunday gives (1 - 2 + 7) % 7 = 6.
    const int back = (get(*cal, UCAL_DAY_OF_WEEK) - cal->getFirstDayOfWeek() + 7) % 7;
    cal->add(UCAL_DATE, -back, status);
    // The calendar now stands on the first day of the week, so only its time of day is left to
    // clear.
    unit = CalendarUnit::Day;
  }
  // Each case clears the next smaller field and falls through to the rest, so the order of the
  // cases matters. Month turns 2017-03-15 10:20:30 into 2017-03-01 00:00:00. Era is handled like
  // Year and gives the start of the year.
  switch (unit) {
    case CalendarUnit::Era:
    case CalendarUnit::Year:
      cal->set(UCAL_MONTH, 0);
      [[fallthrough]];
    case CalendarUnit::Month:
      cal->set(UCAL_DATE, 1);
      [[fallthrough]];
    case CalendarUnit::Day:
    case CalendarUnit::Weekday:
    case CalendarUnit::WeekOfMonth:
      cal->set(UCAL_HOUR_OF_DAY, 0);
      [[fallthrough]];
    case CalendarUnit::Hour:
      cal->set(UCAL_MINUTE, 0);
      [[fallthrough]];
    case CalendarUnit::Minute:
      cal->set(UCAL_SECOND, 0);
      [[fallthrough]];
    case CalendarUnit::Second:
      cal->set(UCAL_MILLISECOND, 0);
  }
  return timeOf(*cal);
}

std::optional<Date> Calendar::adding(CalendarUnit unit, int amount, Date date) const {
  switch (unit) {
    case CalendarUnit::Year:
    case CalendarUnit::Month:
    case CalendarUnit::Day:
    case CalendarUnit::Hour:
    case CalendarUnit::Minute:
    case CalendarUnit::Second:
      break;
    // Era and the week units have no amount to add here, so they are refused before a calendar is
    // built.
    default:
      return std::nullopt;
  }
  auto cal = makeCalendar(timeZone_, locale_);
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(detail::toUDate(date), status);
  cal->add(*fieldFor(unit), amount, status);
  if (U_FAILURE(status)) return std::nullopt;
  return timeOf(*cal);
}

// The three shorthands return the date unchanged when ICU cannot do the addition, so a failure
// looks like adding 0.
Date Calendar::addingDays(int days, Date date) const { return adding(CalendarUnit::Day, days, date).value_or(date); }
Date Calendar::addingMinutes(int minutes, Date date) const {
  return adding(CalendarUnit::Minute, minutes, date).value_or(date);
}
Date Calendar::addingMonths(int months, Date date) const {
  return adding(CalendarUnit::Month, months, date).value_or(date);
}

std::optional<Date> Calendar::date(const DateComponents& c) const {
  auto cal = makeCalendar(timeZone_, locale_);
  // A new ICU calendar holds the current time; without clearing, fields not set below could carry
  // parts of it into the result.
  cal->clear();
  // In lenient mode ICU would roll month 13 into the next year; strict mode makes it an error. ICU
  // checks this at getTime, not at set.
  cal->setLenient(false);
  // Weekday and week of month are not read, so components that contradict them are still accepted.
  if (c.era) cal->set(UCAL_ERA, *c.era);
  cal->set(UCAL_YEAR, c.year.value_or(1));
  cal->set(UCAL_MONTH, c.month.value_or(1) - 1);
  cal->set(UCAL_DATE, c.day.value_or(1));
  cal->set(UCAL_HOUR_OF_DAY, c.hour.value_or(0));
  cal->set(UCAL_MINUTE, c.minute.value_or(0));
  cal->set(UCAL_SECOND, c.second.value_or(0));
  cal->set(UCAL_MILLISECOND, 0);
  UErrorCode status = U_ZERO_ERROR;
  const UDate when = cal->getTime(status);
  // Strict mode fails both for impossible fields and for a skipped local time, so the checks below
  // tell the two apart before the lenient answer is used.
  if (U_FAILURE(status)) {
    // A local time skipped by a daylight-saving change: take the lenient answer (moved forward).
    cal->setLenient(true);
    status = U_ZERO_ERROR;
    const bool fieldsInRange = c.month.value_or(1) >= 1 && c.month.value_or(1) <= 12 &&
                               c.day.value_or(1) >= 1 && c.day.value_or(1) <= 31 &&
                               c.hour.value_or(0) >= 0 && c.hour.value_or(0) <= 23 &&
                               c.minute.value_or(0) >= 0 && c.minute.value_or(0) <= 59 &&
                               c.second.value_or(0) >= 0 && c.second.value_or(0) <= 59;
    if (!fieldsInRange) return std::nullopt;
    // Day past the month's end stays an error.
    auto probe = makeCalendar(timeZone_, locale_);
    probe->clear();
    probe->set(UCAL_YEAR, c.year.value_or(1));
    probe->set(UCAL_MONTH, c.month.value_or(1) - 1);
    probe->set(UCAL_DATE, 1);
    if (c.day.value_or(1) > probe->getActualMaximum(UCAL_DATE, status)) return std::nullopt;
    // The fields set before the strict attempt are still in place. Where clocks jump from 02:00 to
    // 03:00, 02:30 comes out as 03:30.
    const UDate lenient = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return detail::fromUDate(lenient);
  }
  return detail::fromUDate(when);
}

int Calendar::numberOfDaysInMonth(Date date) const {
  auto cal = makeCalendar(timeZone_, locale_);
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(detail::toUDate(date), status);
  return cal->getActualMaximum(UCAL_DATE, status);
}

int Calendar::weekOfMonth(Date date) const { return component(CalendarUnit::WeekOfMonth, date); }

int Calendar::numberOfWeeksInMonth(Date date) const {
  auto cal = makeCalendar(timeZone_, locale_);
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(detail::toUDate(date), status);
  cal->set(UCAL_DATE, 1);
  const int first = get(*cal, UCAL_WEEK_OF_MONTH);
  cal->set(UCAL_DATE, cal->getActualMaximum(UCAL_DATE, status));
  const int last = get(*cal, UCAL_WEEK_OF_MONTH);
  // The first day may lie in week 0 when the locale asks for a minimum number of days in week 1,
  // so the last number alone is not enough. With Monday first and a minimum of 4, October 2016
  // runs from week 0 to week 5, which makes 6.
  return last - first + 1;
}

bool Calendar::isSameDay(Date a, Date b) const {
  // Both dates are split in this calendar's zone, so the same two instants may share a day in one
  // zone and not in another. The era is compared because year numbers repeat before and after year
  // 1.
  const auto ca = components(a), cb = components(b);
  return ca.era == cb.era && ca.year == cb.year && ca.month == cb.month && ca.day == cb.day;
}

bool Calendar::isDateInToday(Date date) const { return isSameDay(date, Date::now()); }

}  // namespace foundation
