/*
 * Turns the fixed-layout HTTP date into a Date, or into nothing. Length and separators are checked
 * first, which lets the later steps read each field at a fixed offset. Names and digits follow,
 * then Date::utc builds the time, and last the weekday in the text must match the one counted from
 * 1970.
 */
#include "platform/net/HTTPDate.h"

#include <array>
#include <cmath>

namespace net {

namespace {

constexpr std::array<std::string_view, 7> kDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The digits at `at`, `count` of them; nothing when any is not an ASCII digit.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  // There is no bounds check here: the caller must know that at + count lies within the text.
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The position is the value: "Sun" and "Jan" give 0. Case must match exactly.
template <std::size_t N>
std::optional<int> nameIndex(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace

std::optional<foundation::Date> parseHTTPDate(std::string_view text) {
  // "Sun, 06 Nov 1994 08:49:37 GMT": 29 characters, separators at fixed places.
  if (text.size() != 29) return std::nullopt;
  if (text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' || text[19] != ':' ||
      text[22] != ':' || text.substr(25) != " GMT") {
    return std::nullopt;
  }
  const auto weekday = nameIndex(kDayNames, text.substr(0, 3));
  const auto month = nameIndex(kMonthNames, text.substr(8, 3));
  const auto day = digits(text, 5, 2);
  const auto year = digits(text, 12, 4);
  const auto hour = digits(text, 17, 2);
  const auto minute = digits(text, 20, 2);
  const auto second = digits(text, 23, 2);
  if (!weekday || !month || !day || !year || !hour || !minute || !second) return std::nullopt;
  // A leap second is not a time the clocks here keep.
  if (*second > 59) return std::nullopt;
  // nameIndex counts months from 0 and Date::utc from 1, so "Nov" goes in as 11.
  const auto date = foundation::Date::utc(*year, *month + 1, *day, *hour, *minute, *second);
  if (!date) return std::nullopt;
  // 1970-01-01 was a Thursday.
  const auto days = static_cast<long long>(std::floor(date->timeIntervalSince1970() / 86400.0));
  // Adding 4 puts day 0 on Thursday's index; adding 7 keeps the remainder positive before 1970.
  // Day -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
  if (((days % 7 + 7 + 4) % 7) != *weekday) return std::nullopt;
  return date;
}

}  // namespace net
