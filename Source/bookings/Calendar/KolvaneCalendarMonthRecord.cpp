/*
 * Builds the month records of a date range and matches or prints single ones. All calendar
 * arithmetic goes through the one calendar of KolvaneCalendarUtilities, so hasDate() agrees with
 * the numbers that monthRecordsWithStartingDate() stored.
 */
#include "Source/bookings/Calendar/KolvaneCalendarMonthRecord.h"

#include "Source/shell/KVFormat.h"
#include "Source/shell/KolvaneCalendarUtilities.h"

std::vector<KolvaneCalendarMonthRecord> KolvaneCalendarMonthRecord::monthRecordsWithStartingDate(
    foundation::Date start, foundation::Date end) {
  const auto& calendar = KolvaneCalendarUtilities::currentCalendar();
  const foundation::Date first = KolvaneCalendarUtilities::firstDateOfMonthForDate(start);
  const foundation::Date last = KolvaneCalendarUtilities::lastDateOfMonthForDate(end);
  // Counts whole months, then adds one if days are left over. From 15 January to 10 March, 1
  // January to 31 March is 2 whole months plus 30 days, so 3 records. With an end in an earlier
  // month the count is zero or less and the loop does not run.
  const int months = calendar.difference(foundation::CalendarUnit::Month, first, last);
  const auto after = calendar.addingMonths(months, first);
  const int days = calendar.difference(foundation::CalendarUnit::Day, after, last);
  const int count = days > 0 ? months + 1 : months;

  std::vector<KolvaneCalendarMonthRecord> records;
  foundation::Date current = first;
  for (int index = 0; index < count; ++index) {
    const auto parts = calendar.components(current);
    records.emplace_back(parts.month.value_or(1), parts.year.value_or(1), calendar.numberOfDaysInMonth(current),
                         calendar.numberOfWeeksInMonth(current), parts.weekday.value_or(1));
    // Stepping from a 1st lands on a 1st, so the weekday read above is the month's first weekday.
    current = calendar.addingMonths(1, current);
  }
  return records;
}

bool KolvaneCalendarMonthRecord::hasDate(foundation::Date date) const {
  const auto parts = KolvaneCalendarUtilities::currentCalendar().components(date);
  return parts.year == year_ && parts.month == month_;
}

std::string KolvaneCalendarMonthRecord::description() const {
  const auto names = KolvaneCalendarUtilities::dateFormatter().weekdaySymbols();
  // Weekdays count from 1 and the names from 0. The range check covers a default record, whose
  // weekday is 0.
  const std::string weekday =
      firstWeekDay_ >= 1 && static_cast<std::size_t>(firstWeekDay_) <= names.size() ? names[firstWeekDay_ - 1] : "";
  return KVFormat::format("year - %ld, month - %ld, number of days - %ld, number of weeks - %ld, firstDay - %@",
                          {year_, month_, numberOfDays_, numberOfWeeks_, weekday});
}
