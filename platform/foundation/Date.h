#pragma once

#include <compare>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"

namespace foundation {

// A point in time: seconds since the reference date 2001-01-01 00:00:00 UTC (a double, like the
// stored times of the application). Calendars, time zones and formatters work on this type.
class Date {
 public:
  constexpr Date() = default;
  constexpr explicit Date(TimeInterval sinceReferenceDate) : seconds_(sinceReferenceDate) {}

  // "Now" from the main run loop's clock (manual in tests).
  static Date now();
  static constexpr Date fromTimeIntervalSince1970(double seconds) {
    return Date(seconds - kReferenceDateOffset);
  }
  // A UTC calendar date and time (proleptic Gregorian, years from 1); nothing for a date the
  // calendar does not have (31 February) or a field out of range (second 60 is taken).
  static std::optional<Date> utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  static constexpr Date distantPast() { return Date(-63113904000.0); }
  static constexpr Date distantFuture() { return Date(63113904000.0); }

  constexpr TimeInterval timeIntervalSinceReferenceDate() const { return seconds_; }
  constexpr double timeIntervalSince1970() const { return seconds_ + kReferenceDateOffset; }
  constexpr TimeInterval timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
  TimeInterval timeIntervalSinceNow() const { return seconds_ - now().seconds_; }
  constexpr Date addingTimeInterval(TimeInterval seconds) const { return Date(seconds_ + seconds); }

  // The platform's default description: "yyyy-MM-dd HH:mm:ss +0000" in UTC.
  std::string description() const;

  constexpr auto operator<=>(const Date&) const = default;

 private:
  TimeInterval seconds_ = 0;
};

}  // namespace foundation
