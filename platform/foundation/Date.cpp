/*
 * Converts between UTC calendar fields and a count of seconds, with whole days since 1970-01-01 as
 * the step in between. Date::utc checks the fields, turns the date into days and adds the time of
 * day; description() goes the other way and splits the seconds into days and a rest. Both
 * conversions count years from March, so the leap day falls at the end of a year and needs no
 * special case.
 */
#include "platform/foundation/Date.h"

#include <cmath>
#include <cstdio>

namespace foundation {

namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's algorithm).
void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

// A proleptic Gregorian date to days since 1970-01-01 (the same algorithm, inverted).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

}  // namespace

std::optional<Date> Date::utc(int year, int month, int day, int hour, int minute, int second) {
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month range is tested before the table is indexed, as || stops at the first true test. A
  // second of 60 rolls over: 23:59:60 gives the same instant as 00:00:00 of the next day.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) {
    return std::nullopt;
  }
  const long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return fromTimeIntervalSince1970(static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second));
}

Date Date::now() { return Date(RunLoop::main().now()); }

std::string Date::description() const {
  const double unix = std::floor(timeIntervalSince1970());
  const long long total = static_cast<long long>(unix);
  long long days = total / 86400;
  long long rest = total % 86400;
  // Division truncates toward zero, so times before 1970 can leave a negative rest: -1 second
  // gives day 0 and rest -1, corrected to day -1 and 86399, which prints as 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  long long y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld +0000", y, m, d, rest / 3600,
                (rest / 60) % 60, rest % 60);
  return buf;
}

}  // namespace foundation
