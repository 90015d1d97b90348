/*
 * Decides which merchant a request may act for, and turns demo data and query texts into values
 * for the handlers. A merchant is looked up by UUID or id, then must lie in the path's market
 * (404), and the token's user must be of that region (401) and allowed to act for it (403); the
 * check that fails has already written the reply, so callers just return. Times come from the
 * system clock plus one process-wide offset, while relative times in the data count from an anchor
 * that withDemoClock fixes for the thread running the handler.
 */
#include "sandbox/routes/MerchantScope.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/foundation/Date.h"
#include "sandbox/DemoData.h"
#include "sandbox/Text.h"

namespace sandbox {

using foundation::Json;

// ---- the merchant of a path

namespace {

// The market is checked before the token, so a merchant of another market looks the same as one
// that does not exist, whoever asks. An empty result means the reply is complete.
std::optional<Json> checked(Call& call, Reply& reply, std::optional<Json> merchant,
                            const Market& market) {
  if (!merchant || !inMarket(*merchant, market)) {
    reply.error(404, "merchant_not_found");
    return std::nullopt;
  }
  if (!mayActFor(call, reply, *merchant, market)) return std::nullopt;
  return merchant;
}

}  // namespace

// A route without {cc} yields an empty argument and so the US market; v2/DE/... yields the EMEA
// market for DE.
Market marketOfPath(const Call& call) {
  const std::string& country = call.arg("cc");
  return country.empty() ? Market::us() : Market::emeaCountry(country);
}

// The country matters only on EMEA, where "de" in the path matches "DE" in the record. A merchant
// without a region is in no market.
bool inMarket(const Json& merchant, const Market& market) {
  const std::string region = textAt(merchant, "region");
  if (!market.emea) return region == "US";
  return region == "EMEA" && equalsIgnoringCase(textAt(merchant, "apiCountryCode"), market.country);
}

// Compares the region only, not the country: an EMEA user passes for each EMEA country, and
// inMarket is what ties a merchant to one. A token from the other region is answered as invalid,
// with 401 and not 403.
bool userOfMarket(Call& call, Reply& reply, const Market& market) {
  if (!call.hasGrant()) {
    reply.error(401, "unauthorized");
    return false;
  }
  if (textAt(call.grant().user, "region") != (market.emea ? "EMEA" : "US")) {
    reply.error(401, "unauthorized", "invalid access token");
    return false;
  }
  return true;
}

bool mayActFor(Call& call, Reply& reply, const Json& merchant, const Market& market) {
  // Has to run first, as it makes sure there is a grant to ask on the next line.
  if (!userOfMarket(call, reply, market)) return false;
  if (!call.grant().allowsMerchant(merchant)) {
    reply.error(403, "forbidden", "the user may not act for this merchant");
    return false;
  }
  return true;
}

std::optional<Json> merchantByUuid(Call& call, Reply& reply, const std::string& uuid,
                                   const Market& market) {
  return checked(call, reply, call.data().merchantWithUuid(uuid), market);
}

std::optional<Json> merchantById(Call& call, Reply& reply, const std::string& id,
                                 const Market& market) {
  return checked(call, reply, call.data().merchantWithId(id), market);
}

// The {u} of the path is the merchant's UUID, not the id that records refer to in "merchantId".
std::optional<Json> merchantOfPath(Call& call, Reply& reply) {
  return merchantByUuid(call, reply, call.arg("u"), marketOfPath(call));
}

// Returns copies in the order of the data. The merchant needs an "id". A record's "merchantId" has
// to be a text to match, because textAt reads a number as "".
std::vector<Json> recordsOfMerchant(DemoData& data, const Json& merchant, const char* listKey) {
  std::vector<Json> records;
  const std::string merchantId = idText(merchant["id"]);
  data.read([&](const Json& all) {
    for (const auto& record : all.value(listKey, Json::array())) {
      if (record.is_object() && textAt(record, "merchantId") == merchantId) records.push_back(record);
    }
  });
  return records;
}

// An array or a plain value is refused like a body that is not JSON. When nothing is returned, the
// 400 has been written.
std::optional<Json> objectBody(const Call& call, Reply& reply) {
  auto body = call.jsonBody();
  if (!body || !body->is_object()) {
    reply.error(400, "invalid_request", "a JSON object is expected");
    return std::nullopt;
  }
  return body;
}

// ---- fields

std::string textAt(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Fractions are cut toward zero, so 3.9 gives 3 and -3.9 gives -3. A text must be a whole number
// from end to end: "42" gives 42, while "4.2", "42 " and a number too large for the type give the
// fallback.
long long integer(const Json& object, const char* key, long long fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (it->is_number_integer() || it->is_number_unsigned()) return it->get<long long>();
  if (it->is_number_float()) return static_cast<long long>(it->get<double>());
  if (it->is_string()) {
    const std::string value = it->get<std::string>();
    long long parsed = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (ec == std::errc() && end == value.data() + value.size()) return parsed;
  }
  return fallback;
}

// Only a JSON boolean counts; the text "true" and the number 1 give the fallback.
bool flag(const Json& object, const char* key, bool fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// ---- times

namespace {

std::int64_t systemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Added to the system clock; set once before the server starts, read by its threads.
std::atomic<std::int64_t> clockOffset{0};

}  // namespace

// Relaxed order is enough, since the offset stands alone and no other data are published with it.
std::int64_t clockOffsetSeconds() { return clockOffset.load(std::memory_order_relaxed); }

std::int64_t nowSeconds() { return systemSeconds() + clockOffsetSeconds(); }

// Stores the distance to the system clock and not the moment itself, so time keeps running from
// the given start: ten seconds after a start at 1500, nowSeconds() gives 1510.
void setClockStart(std::int64_t unixSeconds) {
  clockOffset.store(unixSeconds - systemSeconds(), std::memory_order_relaxed);
}

void setClockOffset(std::int64_t seconds) { clockOffset.store(seconds, std::memory_order_relaxed); }

void useSystemClock() { clockOffset.store(0, std::memory_order_relaxed); }

// A day alone means noon UTC, so "2024-05-01" starts the clock at 12:00:00. The two forms differ
// in length, so no text fits both.
std::optional<std::int64_t> parseClockStart(std::string_view text) {
  if (const auto day = parseDay(text)) return *day + 12 * 3600;
  return parseZ(text);
}

namespace {

constexpr const char* kAnchorKey = "demoClockAnchor";
// One per thread, so that handlers running at the same time do not overwrite each other's anchor.
// Empty except while a wrapped handler runs.
thread_local std::optional<std::int64_t> handlerAnchor;

// Rounds down to the full hour: 14:37:20 becomes 14:00:00.
std::int64_t currentHour() {
  const std::int64_t now = nowSeconds();
  return now - now % 3600;
}

}  // namespace

std::int64_t anchorSeconds() { return handlerAnchor.value_or(currentHour()); }

std::function<void(Call&, Reply&)> withDemoClock(std::function<void(Call&, Reply&)> handler) {
  return [handler = std::move(handler)](Call& call, Reply& reply) {
    std::int64_t anchor = 0;
    call.data().updateKeepingVouchers([&](Json& all) {
      // The first request to find no anchor writes one and later requests read it back. A value of
      // another kind is replaced as well, so the get below finds an integer.
      if (!all.contains(kAnchorKey) || !all[kAnchorKey].is_number_integer()) all[kAnchorKey] = currentHour();
      anchor = all[kAnchorKey].get<std::int64_t>();
    });
    // The destructor clears the anchor even when the handler throws; otherwise the next request on
    // this thread would inherit it. It clears and does not restore, so wrapped handlers must not
    // be nested.
    struct Scope {
      explicit Scope(std::int64_t value) { handlerAnchor = value; }
      ~Scope() { handlerAnchor.reset(); }
      Scope(const Scope&) = delete;
      Scope& operator=(const Scope&) = delete;
    } scope(anchor);
    handler(call, reply);
  };
}

std::int64_t startOfDay(std::int64_t seconds) {
  std::int64_t day = seconds / 86400;
  // Division cuts toward zero, which is a day too late before 1970: for -1 the quotient is 0, and
  // this step makes it -1, so the day starts at -86400.
  if (seconds % 86400 < 0) --day;
  return day * 86400;
}

namespace {

std::tm utcParts(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // gmtime_r fills the caller's own struct; gmtime would share one between the server's threads.
  gmtime_r(&time, &parts);
  return parts;
}

// Digits only, of exactly this length.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t length) {
  if (at + length > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + length; ++i) {
    // Signs and blanks are refused too, so "-5" cannot pass for a two-digit month.
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::optional<std::int64_t> fromParts(int year, int month, int day, int hour, int minute,
                                      int second) {
  // The parsers check only digits and separators. Whether the parts make a date is up to
  // Date::utc, and its empty result is passed on.
  const auto date = foundation::Date::utc(year, month, day, hour, minute, second);
  if (!date) return std::nullopt;
  return static_cast<std::int64_t>(date->timeIntervalSince1970());
}

// "+26h", "-3d", "+90m" in seconds.
std::optional<std::int64_t> offsetSeconds(std::string_view text) {
  // The shortest offset is a sign, one digit and a unit.
  if (text.size() < 3 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  long long amount = 0;
  // Only what lies between the sign and the unit is parsed: "+26h" reads 26 and gives 93600, "-3d"
  // gives -259200. "+1.5h" fails because parsing stops before the unit.
  const char* first = text.data() + 1;
  const char* last = text.data() + text.size() - 1;
  auto [end, ec] = std::from_chars(first, last, amount);
  if (ec != std::errc() || end != last) return std::nullopt;
  long long unit = 0;
  switch (text.back()) {
    case 'm': unit = 60; break;
    case 'h': unit = 3600; break;
    case 'd': unit = 86400; break;
    default: return std::nullopt;
  }
  const long long offset = amount * unit;
  return text[0] == '-' ? -offset : offset;
}

}  // namespace

std::string formatZ(std::int64_t seconds) {
  const std::tm parts = utcParts(seconds);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return buffer;
}

// The form of the HTTP "Date" field; 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::string formatHTTPDate(std::int64_t seconds) {
  // English names whatever the process's locale.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm parts = utcParts(seconds);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday % 7],
                parts.tm_mday, kMonths[parts.tm_mon % 12], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                parts.tm_sec);
  return buffer;
}

std::string formatMilliseconds(std::int64_t seconds) {
  std::string value = formatZ(seconds);
  // Goes in before the closing Z. The input is in whole seconds, so the fraction is always zero.
  value.insert(value.size() - 1, ".000");
  return value;
}

std::string formatDay(std::int64_t seconds) { return formatZ(seconds).substr(0, 10); }

std::optional<std::int64_t> parseZ(std::string_view text) {
  // yyyy-MM-ddTHH:mm:ssZ or yyyy-MM-ddTHH:mm:ss.SSSZ
  if (text.size() != 20 && text.size() != 24) return std::nullopt;
  // The length check above makes these fixed positions valid to read.
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      text.back() != 'Z') {
    return std::nullopt;
  }
  // The fraction must be three digits but is then dropped: a time ending in 05.999Z parses to the
  // same second as 05Z.
  if (text.size() == 24 && (text[19] != '.' || !digits(text, 20, 3))) return std::nullopt;
  auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  return fromParts(*year, *month, *day, *hour, *minute, *second);
}

std::optional<std::int64_t> parseDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  return fromParts(*year, *month, *day, 0, 0, 0);
}

// Reads the text without looking at a clock. "now-90m" gives base Now with -5400, "+26h" gives
// Anchor with 93600, and an absolute text gives Absolute with its seconds since 1970. A text that
// begins with "now" or a sign but has a bad offset gives nothing.
std::optional<DemoTimeRule> demoTimeRule(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.rfind("now", 0) == 0) {
    if (text.size() == 3) return DemoTimeRule{DemoTimeRule::Base::Now, 0};
    const auto offset = offsetSeconds(std::string_view(text).substr(3));
    if (!offset) return std::nullopt;
    return DemoTimeRule{DemoTimeRule::Base::Now, *offset};
  }
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    const auto offset = offsetSeconds(text);
    if (!offset) return std::nullopt;
    return DemoTimeRule{DemoTimeRule::Base::Anchor, *offset};
  }
  const auto absolute = parseZ(text);
  if (!absolute) return std::nullopt;
  return DemoTimeRule{DemoTimeRule::Base::Absolute, *absolute};
}

std::optional<std::int64_t> demoTime(const Json& value) {
  const auto rule = demoTimeRule(value);
  if (!rule) return std::nullopt;
  // Only the clock that the base needs is read, and 0 stands in for the other. For Absolute the
  // offset already is the moment.
  switch (rule->base) {
    case DemoTimeRule::Base::Now: return rule->at(nowSeconds(), 0);
    case DemoTimeRule::Base::Anchor: return rule->at(0, anchorSeconds());
    case DemoTimeRule::Base::Absolute: break;
  }
  return rule->offset;
}

// Records whose time is missing or unreadable go last, and ties keep their order in the data:
// "-3d", none, "+2h" becomes "+2h", "-3d", none. The records must be objects.
void sortNewestFirst(std::vector<Json>& records, const char* key) {
  std::stable_sort(records.begin(), records.end(), [key](const Json& a, const Json& b) {
    const auto left = demoTime(a.value(key, Json()));
    const auto right = demoTime(b.value(key, Json()));
    if (left && right) return *left > *right;
    return left.has_value() && !right.has_value();
  });
}

// ---- query values and paging

std::optional<long long> integerQuery(const Call& call, std::string_view key) {
  const auto value = call.query(key);
  if (!value || value->empty()) return std::nullopt;
  long long parsed = 0;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), parsed);
  // The whole value has to be a number, so "12x" gives nothing, as does one out of range. Negative
  // numbers pass; callers check the range.
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return parsed;
}

// At most nine digits, so the value fits even a 32-bit long and the loop needs no overflow check.
// "007" gives 7; "0", "+5" and "-5" give nothing.
std::optional<long> positiveNumber(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 9) return std::nullopt;
  long value = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value > 0 ? std::optional<long>(value) : std::nullopt;
}

bool requireQuery(const Call& call, Reply& reply, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto value = call.query(key);
    // An empty value counts as missing. The loop ends at the first such key, so only one error is
    // written.
    if (!value || value->empty()) {
      reply.error(400, "invalid_request", std::string("missing query parameter ") + key);
      return false;
    }
  }
  return true;
}

// There are no defaults: a missing value is answered 400 like a zero. The two outputs are written
// only on success.
bool readPaging(const Call& call, Reply& reply, long long& page, long long& perPage) {
  const auto pageValue = integerQuery(call, "page");
  const auto perPageValue = integerQuery(call, "per_page");
  if (!pageValue || !perPageValue || *pageValue < 1 || *perPageValue < 1) {
    reply.error(400, "invalid_request", "page and per_page must be positive numbers");
    return false;
  }
  page = *pageValue;
  perPage = *perPageValue;
  return true;
}

std::vector<std::string> splitList(const std::string& list) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    // Empty parts are skipped but blanks are kept: "a,,b," gives "a" and "b", while "a, b" gives
    // "a" and " b".
    if (end > start) parts.push_back(list.substr(start, end - start));
    // After the last part this is one past the size, which ends the loop.
    start = end + 1;
  }
  return parts;
}

Json pagination(std::size_t total, long long page, long long perPage) {
  return Json{{"total", total}, {"page", page}, {"per_page", perPage}};
}

}  // namespace sandbox
