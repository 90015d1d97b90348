#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Date.h"

namespace foundation {

// A time zone by Olson identifier ("UTC", "Europe/Berlin", "America/Los_Angeles").
class TimeZone {
 public:
  // UTC.
  TimeZone();

  static TimeZone utc();
  // The system zone: the one set with setSystem(), else TZ as the C library reads it (a zone name,
  // a zoneinfo file's path, a rule: one ICU cannot name gives its offset now, a fixed zone), else
  // the host's zone (/etc/localtime's), else UTC.
  static TimeZone system();
  // Tests; nullopt returns to the environment.
  static void setSystem(std::optional<std::string> identifier);
  // Tests: the link that names the host's zone in place of /etc/localtime; nullopt returns to it.
  static void setHostZoneFileForTesting(std::optional<std::string> path);
  // Nothing for an unknown identifier.
  static std::optional<TimeZone> named(const std::string& identifier);

  const std::string& identifier() const { return identifier_; }
  // Offset from UTC at `date` (daylight saving included).
  int secondsFromGMT(Date date) const;
  int secondsFromGMT() const { return secondsFromGMT(Date::now()); }

  bool operator==(const TimeZone&) const = default;

 private:
  explicit TimeZone(std::string identifier) : identifier_(std::move(identifier)) {}
  std::string identifier_;
};

}  // namespace foundation
