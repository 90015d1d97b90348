#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"

namespace foundation {

// Formats and parses dates with a Unicode pattern ("yyyy-MM-dd'T'HH:mm:ss'Z'") or with styles,
// always in the Gregorian calendar (also for locales such as "th_TH@calendar=buddhist"), in the
// locale and time zone set (default: current locale, system zone). Parsing is strict and
// whole-string: trailing text, missing fields or out-of-range values give nothing.
// Not thread-safe: one formatter per thread.
class DateFormatter {
 public:
  enum class Style { None, Short, Medium, Long, Full };

  DateFormatter();
  // A formatter for a fixed pattern in `locale` and `zone`.
  DateFormatter(std::string pattern, Locale locale, TimeZone zone);
  ~DateFormatter();
  DateFormatter(const DateFormatter& other);
  DateFormatter& operator=(const DateFormatter& other);
  DateFormatter(DateFormatter&&) noexcept;
  DateFormatter& operator=(DateFormatter&&) noexcept;

  // Wire formats: the pattern in "en_US_POSIX", UTC.
  static DateFormatter posixUtc(std::string pattern);

  // Setting a pattern clears the styles and the other way round.
  void setDateFormat(std::string pattern);
  const std::string& dateFormat() const;
  void setDateStyle(Style style);
  void setTimeStyle(Style style);
  // The locale's best pattern for a skeleton such as "MMMdh:mma" (":" and other
  // punctuation of the skeleton are ignored).
  void setLocalizedDateFormatFromTemplate(const std::string& skeleton);
  void setLocale(Locale locale);
  const Locale& locale() const;
  void setTimeZone(TimeZone zone);
  const TimeZone& timeZone() const;

  std::string string(Date date) const;
  std::optional<Date> date(const std::string& text) const;

  // Symbols in the formatter's locale, Sunday first / January first.
  std::vector<std::string> weekdaySymbols() const;
  std::vector<std::string> shortWeekdaySymbols() const;
  std::vector<std::string> standaloneWeekdaySymbols() const;
  std::vector<std::string> shortStandaloneWeekdaySymbols() const;
  std::vector<std::string> veryShortStandaloneWeekdaySymbols() const;
  std::vector<std::string> monthSymbols() const;
  std::vector<std::string> shortMonthSymbols() const;
  std::vector<std::string> standaloneMonthSymbols() const;

  // One-call helpers in the current locale and system zone (the styles the screens use).
  static std::string localizedString(Date date, Style dateStyle, Style timeStyle);

 private:
  struct Impl;
  void rebuild() const;
  std::unique_ptr<Impl> impl_;
};

}  // namespace foundation
