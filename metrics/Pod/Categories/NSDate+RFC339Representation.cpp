/*
 * Converts between a point in time and fixed-width UTC text using integer day arithmetic alone,
 * with no C library time call. Formatting reduces the time to whole milliseconds, splits them into
 * days and a rest within the day, and turns the days into a date with civilFromDays. Parsing goes
 * the other way: layout, digits and ranges are checked in that order before daysFromCivil runs,
 * because neither conversion checks its arguments. The string overload wraps the buffer overload,
 * and no state is kept between calls.
 */
#include "metrics/Pod/Categories/NSDate+RFC339Representation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Days since 1970-01-01 for a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so that the leap day falls at the very end; January and February
  // belong to the year before.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted by 399 to get the floor. This
  // keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0 here, so April 1 gives (153 * 1 + 2) / 5 = 31, the days of March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2017-03-01: era 5, yoe 17, doy 0, doe 6209, so 730485 + 6209 - 719468 = 17226.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days counted so far, so that dividing by 365 does not run
  // into the next year on the last day of a leap year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // Undoes the March-based year: January and February go back to the following calendar year.
  y += m <= 2;
}

// The caller must make sure that at + count lies within the text. On failure `out` holds the
// digits read so far, so it must not be used.
bool readDigits(const std::string& text, std::size_t at, std::size_t count, int& out) {
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::string NSDateRFC339Representation::RFC3339DateStringFromDate(foundation::Date date) {
  std::array<char, 48> buffer;
  return std::string(RFC3339DateStringFromDate(date, buffer));
}

std::string_view NSDateRFC339Representation::RFC3339DateStringFromDate(foundation::Date date,
                                                                      std::array<char, 48>& buffer) {
  // Whole milliseconds, truncated toward the past; the small bias absorbs binary rounding
  // of times that were given in whole milliseconds.
  const double unixMillis = std::floor(date.timeIntervalSince1970() * 1000.0 + 1e-4);
  const auto total = static_cast<std::int64_t>(unixMillis);
  std::int64_t days = total / 86400000;
  std::int64_t rest = total % 86400000;
  // Times before 1970 leave a negative remainder. For -1 ms, days 0 and rest -1 become days -1 and
  // rest 86399999, which is 1969-12-31T23:59:59.999Z.
  if (rest < 0) {
    rest += 86400000;
    days -= 1;
  }
  std::int64_t year;
  unsigned month, day;
  civilFromDays(days, year, month, day);
  const int hour = static_cast<int>(rest / 3600000);
  const int minute = static_cast<int>(rest / 60000 % 60);
  const int second = static_cast<int>(rest / 1000 % 60);
  const int millis = static_cast<int>(rest % 1000);
  // The writer below has room for exactly four year digits and no sign, so other years go through
  // snprintf. RFC3339DateFromString does not accept such text.
  if (year < 0 || year > 9999) {
    const int length = std::snprintf(buffer.data(), buffer.size(), "%04lld-%02u-%02uT%02d:%02d:%02d.%03dZ",
                                     static_cast<long long>(year), month, day, hour, minute, second, millis);
    return std::string_view(buffer.data(), static_cast<std::size_t>(std::max(0, length)));
  }
  // The common case by hand: every record is stamped.
  char* out = buffer.data();
  // Fills from the right so that short values get leading zeros (7 with count 3 gives "007"), then
  // moves past the field.
  auto digits = [&out](std::int64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      out[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    out += count;
  };
  digits(year, 4);
  *out++ = '-';
  digits(month, 2);
  *out++ = '-';
  digits(day, 2);
  *out++ = 'T';
  digits(hour, 2);
  *out++ = ':';
  digits(minute, 2);
  *out++ = ':';
  digits(second, 2);
  *out++ = '.';
  digits(millis, 3);
  *out++ = 'Z';
  // The view carries the length of 24; no terminating zero is written, so the buffer must not be
  // read as a C string.
  return std::string_view(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
}

std::optional<foundation::Date> NSDateRFC339Representation::RFC3339DateFromString(
    const std::string& text) {
  // 2017-03-01T09:05:07.042Z
  if (text.size() != 24) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
    return std::nullopt;
  }
  int year, month, day, hour, minute, second, millis;
  if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) ||
      !readDigits(text, 8, 2, day) || !readDigits(text, 11, 2, hour) ||
      !readDigits(text, 14, 2, minute) || !readDigits(text, 17, 2, second) ||
      !readDigits(text, 20, 3, millis)) {
    return std::nullopt;
  }
  // February is listed with 29 days; the leap year test below refuses the 29th in common years.
  static constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDaysInMonth[month - 1]) return std::nullopt;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // For 2017-03-01T09:05:07.042Z this is 17226 * 86400 + 32707 + 0.042 = 1488359107.042. The
  // fraction is not exact in binary, which is what the bias in the formatter makes up for.
  const double unixSeconds = static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 +
                             second + millis / 1000.0;
  return foundation::Date::fromTimeIntervalSince1970(unixSeconds);
}
