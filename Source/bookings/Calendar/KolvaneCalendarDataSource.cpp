/*
 * Expands months into dates or day records for the calendar, and converts between records and
 * instants. A start and an end date become month records through calendarMetaDataFrom(), and each
 * month is then walked day by day. Dates built from numbers all go through dateIn(), so the zone
 * handed to it decides whether the result is a UTC or a local midnight. No state is kept: the
 * locale, the system zone and the clock are read anew whenever a method needs them.
 */
#include "Source/bookings/Calendar/KolvaneCalendarDataSource.h"

#include "Source/shell/KolvaneCalendarUtilities.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"

namespace {

// Built on each call rather than kept, so a change of locale shows in the next names asked for.
foundation::DateFormatter currentFormatter() {
  return foundation::DateFormatter("", foundation::Locale::current(), foundation::TimeZone::system());
}

// Narrows without a range check, so the values must be ordinary calendar numbers that fit an int.
int asInt(std::uint64_t value) { return static_cast<int>(value); }

// Midnight (or the given time) of the day in the zone; the date of the day's first valid instant
// when the wall-clock time does not exist there.
foundation::Date dateIn(const foundation::TimeZone& zone, std::uint64_t year, std::uint64_t month, std::uint64_t day,
                        std::uint64_t hour = 0, std::uint64_t minute = 0, std::uint64_t second = 0) {
  foundation::Calendar calendar(zone, foundation::Locale::current());
  foundation::DateComponents parts;
  parts.year = asInt(year);
  parts.month = asInt(month);
  parts.day = asInt(day);
  parts.hour = asInt(hour);
  parts.minute = asInt(minute);
  parts.second = asInt(second);
  // When the calendar can form no date from the parts, the caller gets a default-constructed Date
  // and no other sign of it.
  return calendar.date(parts).value_or(foundation::Date());
}

}  // namespace

std::vector<std::string> KolvaneCalendarDataSource::shortWeekDaySymbols() {
  return currentFormatter().shortStandaloneWeekdaySymbols();
}
std::vector<std::string> KolvaneCalendarDataSource::weekDaySymbols() {
  return currentFormatter().standaloneWeekdaySymbols();
}
// Standalone names are the forms for a name on its own, as in a heading; some languages inflect
// the month differently inside a full date.
std::vector<std::string> KolvaneCalendarDataSource::standaloneMonthSymbols() {
  return currentFormatter().standaloneMonthSymbols();
}

std::vector<KolvaneCalendarMonthRecord> KolvaneCalendarDataSource::calendarMetaDataFrom(foundation::Date start,
                                                                                       foundation::Date end) {
  return KolvaneCalendarMonthRecord::monthRecordsWithStartingDate(start, end);
}

std::vector<KolvaneCalendarDayRecord> KolvaneCalendarDataSource::daysOfMonth(const KolvaneCalendarMonthRecord& month) {
  std::vector<KolvaneCalendarDayRecord> days;
  for (long day = 1; day <= month.numberOfDays(); ++day) {
    // Each day carries the weekday of the month's 1st, not its own weekday, so the whole month
    // shares one value.
    days.push_back(KolvaneCalendarDayRecord::dayRecordWithYear(month.year(), month.month(), day, month.firstWeekDay()));
  }
  return days;
}

// The day is passed on unchecked; datesOfMonth() keeps it between 1 and the month's length.
// Without a zone the system zone is used.
foundation::Date KolvaneCalendarDataSource::dateFromMonthRecord(const KolvaneCalendarMonthRecord& month,
                                                                std::uint64_t day,
                                                                const std::optional<foundation::TimeZone>& zone) {
  return dateIn(zone.value_or(foundation::TimeZone::system()), month.year(), month.month(), day);
}

std::vector<foundation::Date> KolvaneCalendarDataSource::datesOfMonth(const KolvaneCalendarMonthRecord& month,
                                                                      const std::optional<foundation::TimeZone>& zone) {
  std::vector<foundation::Date> dates;
  for (long day = 1; day <= month.numberOfDays(); ++day) dates.push_back(dateFromMonthRecord(month, day, zone));
  return dates;
}

std::vector<foundation::Date> KolvaneCalendarDataSource::UTCBasedDatesOfMonth(const KolvaneCalendarMonthRecord& month) {
  return datesOfMonth(month, foundation::TimeZone::utc());
}

// The outer index is the month counted from the start's month and the inner index is the day less
// one: with a start in March, [1][4] is 5 April. The result is empty when no month lies in the
// range.
std::vector<std::vector<foundation::Date>> KolvaneCalendarDataSource::UTCyearByDateStartingAt(
    foundation::Date start, foundation::Date endData) {
  std::vector<std::vector<foundation::Date>> months;
  for (const auto& month : calendarMetaDataFrom(start, endData)) months.push_back(UTCBasedDatesOfMonth(month));
  return months;
}

std::vector<std::vector<foundation::Date>> KolvaneCalendarDataSource::yearByDateStartingAt(foundation::Date start,
                                                                                          foundation::Date endData) {
  std::vector<std::vector<foundation::Date>> months;
  for (const auto& month : calendarMetaDataFrom(start, endData)) months.push_back(datesOfMonth(month));
  return months;
}

// Same month-by-day nesting as the date variants, but with plain numbers, so no zone is involved
// until a record is converted.
std::vector<std::vector<KolvaneCalendarDayRecord>> KolvaneCalendarDataSource::yearByDayRecordStartingAt(
    foundation::Date start, foundation::Date endData) {
  std::vector<std::vector<KolvaneCalendarDayRecord>> months;
  for (const auto& month : calendarMetaDataFrom(start, endData)) months.push_back(daysOfMonth(month));
  return months;
}

foundation::Date KolvaneCalendarDataSource::today() { return foundation::Date::now(); }

// Counts 365 days, not a calendar year: over a span that contains a 29 February the result is the
// day before the same date.
foundation::Date KolvaneCalendarDataSource::nextYear() {
  return KolvaneCalendarUtilities::addNumberOfDays(365, today());
}

// The month and year are read from the current calendar, then the 1st is built in UTC. On 15 March
// 2024 this gives 1 March 2023, 00:00 UTC.
foundation::Date KolvaneCalendarDataSource::calculatedOneYearBeforeNow() {
  const auto parts = foundation::Calendar::current().components(today());
  return UTCDateWithDay(1, parts.month.value_or(1), parts.year.value_or(1) - 1);
}

// Uses the same month as calculatedOneYearBeforeNow(), so both bounds fall on a 1st. On 15 March
// 2024 this gives 1 March 2026, and March 2023 to March 2026 inclusive makes 37 months.
foundation::Date KolvaneCalendarDataSource::calcultatedTwoYearsFromNow() {
  const auto parts = foundation::Calendar::current().components(today());
  return UTCDateWithDay(1, parts.month.value_or(1), parts.year.value_or(1) + 2);
}

foundation::Date KolvaneCalendarDataSource::UTCDateFromDayRecord(const KolvaneCalendarDayRecord& record) {
  return UTCDateWithDay(record.day, record.month, record.year);
}

foundation::Date KolvaneCalendarDataSource::UTCDateWithDay(std::uint64_t day, std::uint64_t month, std::uint64_t year,
                                                           std::uint64_t hour, std::uint64_t minutes,
                                                           std::uint64_t seconds) {
  return dateIn(foundation::TimeZone::utc(), year, month, day, hour, minutes, seconds);
}

foundation::Date KolvaneCalendarDataSource::dateFromDayRecord(const KolvaneCalendarDayRecord& record) {
  return dateIn(foundation::TimeZone::system(), record.year, record.month, record.day);
}

// Reads the clock fields in UTC and builds a new date from the same fields in the system zone, so
// the instant moves by the zone's offset. In a zone two hours ahead of UTC, 1 May 00:00 UTC
// becomes 1 May 00:00 local, which is 30 April 22:00 UTC. Fields below the second are not carried
// over.
foundation::Date KolvaneCalendarDataSource::localDateWithUTCClockTimeOf(foundation::Date date) {
  const auto parts = foundation::Calendar(foundation::TimeZone::utc(), foundation::Locale::posix()).components(date);
  // A missing field falls back to the lowest valid value: 1 for year, month and day, 0 for the
  // time.
  const auto field = [](const std::optional<int>& value, int fallback) {
    return static_cast<std::uint64_t>(value.value_or(fallback));
  };
  return dateIn(foundation::TimeZone::system(), field(parts.year, 1), field(parts.month, 1), field(parts.day, 1),
                field(parts.hour, 0), field(parts.minute, 0), field(parts.second, 0));
}

// Asks for the range from the date to itself, which yields the single record of its month, and
// takes the length from there. For 10 February 2024 the result is 29 February 2024, 23:59:59 UTC.
foundation::Date KolvaneCalendarDataSource::lastDayOfMonthForDate(foundation::Date date) {
  const auto records = calendarMetaDataFrom(date, date);
  // Guards front() against an empty list; the date then comes back unchanged.
  if (records.empty()) return date;
  const auto& month = records.front();
  return UTCDateWithDay(month.numberOfDays(), month.month(), month.year(), 23, 59, 59);
}
