#include "platform/foundation/TimeZone.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include <unicode/timezone.h>

#include "platform/foundation/detail/Icu.h"

namespace foundation {

namespace {

struct ZoneSettings {
  std::mutex mutex;
  std::optional<std::string> system;
};

ZoneSettings& settings() {
  static ZoneSettings s;
  return s;
}

bool known(const std::string& identifier) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(detail::toIcu(identifier)));
  return zone && *zone != icu::TimeZone::getUnknown();
}

}  // namespace

namespace detail {

std::unique_ptr<icu::TimeZone> createTimeZone(const TimeZone& zone) {
  std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(toIcu(zone.identifier())));
  if (!tz || *tz == icu::TimeZone::getUnknown()) tz.reset(icu::TimeZone::getGMT()->clone());
  return tz;
}

}  // namespace detail

TimeZone::TimeZone() : identifier_("UTC") {}

TimeZone TimeZone::utc() { return TimeZone(); }

TimeZone TimeZone::system() {
  {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    if (s.system) return TimeZone(*s.system);
  }
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string id = tz[0] == ':' ? tz + 1 : tz;
    if (known(id)) return TimeZone(id);
  }
  // The host's zone does not change while the process runs: look it up once.
  static const std::string host = [] {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    if (!zone) return std::string();
    icu::UnicodeString id;
    zone->getID(id);
    const std::string text = detail::fromIcu(id);
    return known(text) ? text : std::string();
  }();
  if (!host.empty()) return TimeZone(host);
  return TimeZone();
}

void TimeZone::setSystem(std::optional<std::string> identifier) {
  auto& s = settings();
  std::lock_guard lock(s.mutex);
  s.system = std::move(identifier);
}

std::optional<TimeZone> TimeZone::named(const std::string& identifier) {
  if (!known(identifier)) return std::nullopt;
  return TimeZone(identifier);
}

int TimeZone::secondsFromGMT(Date date) const {
  auto zone = detail::createTimeZone(*this);
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone->getOffset(detail::toUDate(date), false, raw, dst, status);
  if (U_FAILURE(status)) return 0;
  return (raw + dst) / 1000;
}

}  // namespace foundation
