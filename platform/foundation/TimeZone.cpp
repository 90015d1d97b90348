#include "platform/foundation/TimeZone.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <unicode/timezone.h>

#include "platform/foundation/detail/Icu.h"

namespace foundation {

namespace {

constexpr const char* kHostZoneFile = "/etc/localtime";

struct ZoneSettings {
  std::mutex mutex;
  std::optional<std::string> system;
  std::string hostFile = kHostZoneFile;
  // The host's zone does not change while the process runs: looked up once ("" for none).
  std::optional<std::string> host;
};

ZoneSettings& settings() {
  static ZoneSettings s;
  return s;
}

bool known(const std::string& identifier) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(detail::toIcu(identifier)));
  return zone && *zone != icu::TimeZone::getUnknown();
}

// A zone of ICU's database. ICU's custom ids ("GMT+5") do not count: TZ reads their sign the
// other way (west of UTC is positive there).
bool databaseZone(const std::string& identifier) {
  icu::UnicodeString canonical;
  UBool isSystem = false;
  UErrorCode status = U_ZERO_ERROR;
  icu::TimeZone::getCanonicalID(detail::toIcu(identifier), canonical, isSystem, status);
  return U_SUCCESS(status) && isSystem;
}

// The parts of a path, without empty ones and ".".
std::vector<std::string_view> pathParts(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const auto part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// A zone by the name of its file below a zoneinfo folder ("Asia/Kathmandu"). Only the characters
// of tz names pass, so no "..", and nothing else from TZ reaches ICU.
std::optional<std::string> zoneNamed(std::string_view name) {
  // The folder's copies with leap seconds and without are the same zone by name.
  for (std::string_view copy : {"posix/", "right/"}) {
    if (name.starts_with(copy)) name.remove_prefix(copy.size());
  }
  if (name.empty() || name.size() > 128 || name.back() == '/') return std::nullopt;
  bool partStart = true;
  for (const char c : name) {
    const bool nameChar = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-' || c == '+';
    if (c == '/' ? partStart : !nameChar) return std::nullopt;
    partStart = c == '/';
  }
  std::string zone(name);
  if (!databaseZone(zone)) return std::nullopt;
  return zone;
}

// The zone of a zoneinfo file by its path: the part below TZDIR, where the C library looks names
// up, or below the last "zoneinfo" folder (no zone's name holds one).
std::optional<std::string> zoneOfFile(std::string_view path) {
  const auto parts = pathParts(path);
  std::size_t below = parts.size();
  if (const char* dir = std::getenv("TZDIR"); dir && *dir == '/') {
    const auto dirParts = pathParts(dir);
    if (dirParts.size() < parts.size() && std::equal(dirParts.begin(), dirParts.end(), parts.begin())) {
      below = dirParts.size();
    }
  }
  if (below == parts.size()) {
    const auto folder = std::find(parts.rbegin(), parts.rend(), std::string_view("zoneinfo"));
    if (folder == parts.rend()) return std::nullopt;
    below = static_cast<std::size_t>(parts.rend() - folder);
  }
  std::string name;
  for (std::size_t i = below; i < parts.size(); ++i) {
    if (!name.empty()) name += '/';
    name += parts[i];
  }
  return zoneNamed(name);
}

// Whether `text` is a rule of TZ's own syntax: std offset [dst [offset] [,date[/time],date[/time]]],
// a name being three or more letters or <...> of letters, digits and signs.
class RuleReader {
 public:
  explicit RuleReader(std::string_view text) : text_(text) {}

  bool isRule() {
    if (!name() || !offset(24)) return false;
    if (text_.empty()) return true;
    if (!name()) return false;
    if (text_.empty()) return true;
    if (text_.front() != ',' && !offset(24)) return false;
    if (text_.empty()) return true;
    return take(',') && date() && time() && take(',') && date() && time() && text_.empty();
  }

 private:
  bool take(char c) {
    if (text_.empty() || text_.front() != c) return false;
    text_.remove_prefix(1);
    return true;
  }
  static bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool name() {
    const bool quoted = take('<');
    const auto nameChar = [quoted](char c) { return letter(c) || (quoted && (digit(c) || c == '+' || c == '-')); };
    std::size_t length = 0;
    while (length < text_.size() && nameChar(text_[length])) ++length;
    if (length < 3) return false;
    text_.remove_prefix(length);
    return !quoted || take('>');
  }
  // Up to `digits` digits, at most `max`.
  bool number(std::size_t digits, int max, int min = 0) {
    int value = 0;
    std::size_t length = 0;
    for (; length < digits && length < text_.size() && digit(text_[length]); ++length) {
      value = value * 10 + (text_[length] - '0');
    }
    text_.remove_prefix(length);
    return length > 0 && value >= min && value <= max;
  }
  bool offset(int maxHours) {
    if (!take('+')) take('-');
    if (!number(maxHours > 99 ? 3 : 2, maxHours)) return false;
    for (int i = 0; i < 2 && take(':'); ++i) {
      if (!number(2, 59)) return false;
    }
    return true;
  }
  bool date() {
    if (take('J')) return number(3, 365, 1);
    if (take('M')) return number(2, 12, 1) && take('.') && number(1, 5, 1) && take('.') && number(1, 6);
    return number(3, 365);
  }
  bool time() { return !take('/') || offset(167); }

  std::string_view text_;
};

// ICU's fixed-offset zone for `seconds` east of UTC; nothing past ICU's bound of a day.
std::optional<std::string> fixedOffsetZone(long seconds) {
  if (seconds == 0) return "UTC";
  const long magnitude = std::labs(seconds);
  if (magnitude >= 24 * 3600) return std::nullopt;
  const auto twoDigits = [](long value) { return std::string(1, char('0' + value / 10)) + char('0' + value % 10); };
  std::string zone = std::string("GMT") + (seconds < 0 ? '-' : '+') + twoDigits(magnitude / 3600) + ':' +
                     twoDigits(magnitude / 60 % 60);
  if (magnitude % 60 != 0) zone += ':' + twoDigits(magnitude % 60);
  return zone;
}

// How far east of UTC the C library puts `now` under the rule `tz`, the process's own TZ: the C
// library reads the rule from the environment only. tzset() and localtime_r() lock inside the C
// library; this lock keeps our read of TZ and the conversion one step.
std::optional<long> offsetByTheCLibrary(const std::string& tz, Date now) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  ::tzset();
  const char* current = std::getenv("TZ");
  if (!current || tz != current) return std::nullopt;  // changed meanwhile: this is no longer its rule
  const auto seconds = static_cast<std::time_t>(std::floor(now.timeIntervalSince1970()));
  std::tm parts{};
  if (!::localtime_r(&seconds, &parts)) return std::nullopt;
  return parts.tm_gmtoff;
}

// The zone TZ names as the C library reads it: a zoneinfo file by path, a name below the
// zoneinfo folder (":" before either or not), or a rule. A rule ICU cannot name is followed by its
// offset now, so its daylight-saving changes are not.
std::optional<std::string> zoneOfTz(const std::string& tz) {
  std::string_view text = tz;
  if (text.starts_with(':')) text.remove_prefix(1);
  if (text.starts_with('/')) return zoneOfFile(text);
  if (auto zone = zoneNamed(text)) return zone;
  if (!RuleReader(text).isRule()) return std::nullopt;
  const auto offset = offsetByTheCLibrary(tz, Date::now());
  if (!offset) return std::nullopt;
  return fixedOffsetZone(*offset);
}

// The machine's zone: what the C library reads without TZ, /etc/localtime, a link into the
// zoneinfo folder; else ICU's guess (which reads TZ first, so only when TZ named nothing).
std::string hostZone(const std::string& file) {
  char target[4096];
  const auto length = ::readlink(file.c_str(), target, sizeof target);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof target) {
    if (auto zone = zoneOfFile(std::string_view(target, static_cast<std::size_t>(length)))) return *zone;
  }
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  if (!zone) return std::string();
  icu::UnicodeString id;
  zone->getID(id);
  const std::string text = detail::fromIcu(id);
  return known(text) ? text : std::string();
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
    if (auto zone = zoneOfTz(tz)) return TimeZone(*zone);
  }
  auto& s = settings();
  std::string file;
  {
    std::lock_guard lock(s.mutex);
    if (s.host) return s.host->empty() ? TimeZone() : TimeZone(*s.host);
    file = s.hostFile;
  }
  std::string host = hostZone(file);
  std::lock_guard lock(s.mutex);
  if (s.hostFile == file) s.host = host;
  return host.empty() ? TimeZone() : TimeZone(host);
}

void TimeZone::setHostZoneFileForTesting(std::optional<std::string> path) {
  auto& s = settings();
  std::lock_guard lock(s.mutex);
  s.hostFile = path.value_or(kHostZoneFile);
  s.host.reset();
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
