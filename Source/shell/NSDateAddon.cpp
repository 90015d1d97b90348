/*
 * Formats dates and does day arithmetic on top of the platform's formatter and calendar. Wire
 * texts use formatters of their own with a fixed pattern, while display texts go through one
 * formatter per thread that is set up again at each call. Day questions are answered by comparing
 * starts of days taken from a calendar in the same zone.
 */
#include "Source/shell/NSDateAddon.h"

#include <cstdlib>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Locale.h"

using foundation::Date;

namespace {

// Gives the last two decimal digits of a value that must not be negative: 7 becomes "07".
std::string twoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) + static_cast<char>('0' + value % 10);
}

foundation::Calendar deviceCalendar(const std::optional<foundation::TimeZone>& zone) {
  return foundation::Calendar(zone.value_or(foundation::TimeZone::system()), foundation::Locale::current());
}

// Display formatters follow the device's locale and zone as they are at each call.
foundation::DateFormatter& displayFormatter() {
  // One formatter per thread needs no lock, but the style or pattern of the previous call is still
  // in it, so a caller sets its own before formatting.
  thread_local foundation::DateFormatter formatter;
  formatter.setLocale(foundation::Locale::current());
  formatter.setTimeZone(foundation::TimeZone::system());
  return formatter;
}

std::string styled(Date date, NSDateAddon::Style dateStyle, NSDateAddon::Style timeStyle) {
  auto& formatter = displayFormatter();
  formatter.setDateStyle(dateStyle);
  formatter.setTimeStyle(timeStyle);
  return formatter.string(date);
}

}  // namespace

std::string NSDateAddon::strFromISO8601(Date date) {
  // Read once, so that the clock time and the offset come from the same zone.
  const auto zone = foundation::TimeZone::system();
  thread_local foundation::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss", foundation::Locale::posix(), zone);
  // The constructor runs once per thread, so a later change of the device's zone arrives through
  // this line.
  formatter.setTimeZone(zone);
  // The offset of the zone at the date itself, so that the text names the same instant.
  const int offset = zone.secondsFromGMT(date);
  // The sign is written apart, so the division works on the magnitude: -12600 seconds gives "-",
  // 12600 / 3600 = 3 and 210 % 60 = 30, hence "-0330".
  const int magnitude = std::abs(offset);
  return formatter.string(date) + (offset < 0 ? "-" : "+") + twoDigits(magnitude / 3600) +
         twoDigits(magnitude / 60 % 60);
}

std::string NSDateAddon::strFromZ(Date date) {
  thread_local const foundation::DateFormatter formatter =
      foundation::DateFormatter::posixUtc("yyyy-MM-dd'T'HH:mm:ss'Z'");
  return formatter.string(date);
}

Date NSDateAddon::localDayForTimeZone(Date date, const std::optional<foundation::TimeZone>& zone) {
  return deviceCalendar(zone).startOfDay(date);
}

bool NSDateAddon::isTodayWithTimeZone(Date date, const std::optional<foundation::TimeZone>& zone) {
  return localDayForTimeZone(Date::now(), zone) == localDayForTimeZone(date, zone);
}

bool NSDateAddon::isYesterday(Date date) {
  // One calendar serves both sides, so the two starts of day are in the same zone and can be
  // compared for equality.
  const auto calendar = deviceCalendar(std::nullopt);
  return calendar.addingDays(-1, calendar.startOfDay(Date::now())) == calendar.startOfDay(date);
}

std::string NSDateAddon::localeDateString(Date date) { return styled(date, Style::Medium, Style::None); }

std::string NSDateAddon::localeDateStringWithDateStyle(Date date, Style dateStyle, Style timeStyle) {
  return styled(date, dateStyle, timeStyle);
}

std::string NSDateAddon::localeTimeString(Date date) { return styled(date, Style::None, Style::Short); }
std::string NSDateAddon::localeShortDateString(Date date) { return styled(date, Style::Short, Style::None); }
std::string NSDateAddon::localeShortDateTimeString(Date date) { return styled(date, Style::Short, Style::Short); }
std::string NSDateAddon::localeDateTimeString(Date date) { return styled(date, Style::Medium, Style::Short); }

std::string NSDateAddon::localeStringWithFormat(Date date, const std::string& pattern) {
  auto& formatter = displayFormatter();
  formatter.setDateFormat(pattern);
  return formatter.string(date);
}

std::string NSDateAddon::localeWeekday(Date date) { return localeStringWithFormat(date, "EEEE"); }

// Counts both end days: a difference of 0 days gives 1, and a difference of 6 gives 7.
int NSDateAddon::numberOfDaysTo(Date from, Date to) {
  return deviceCalendar(std::nullopt).difference(foundation::CalendarUnit::Day, from, to) + 1;
}

Date NSDateAddon::dateByMovingCalendarDays(Date date, int days) {
  return deviceCalendar(std::nullopt).addingDays(days, date);
}
