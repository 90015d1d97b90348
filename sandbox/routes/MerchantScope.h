#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"
#include "sandbox/Call.h"
#include "sandbox/DemoTimeRule.h"
#include "sandbox/Reply.h"

// What the routes of the merchant's client families share: the back end a route belongs to, the
// merchant its path names (checked as the back ends check it), field reads of the demo data, the
// demo data's times and their wire forms, query values and paging.
namespace sandbox {

// Which back end a route belongs to: the US paths name no country, the EMEA paths carry the
// country code of the merchant's market.
struct Market {
  bool emea = false;
  std::string country;  // EMEA: the path's country code

  static Market us() { return {}; }
  static Market emeaCountry(std::string countryCode) { return {true, std::move(countryCode)}; }
};

// EMEA in the country of the path's "{cc}" when the route has one, else US.
Market marketOfPath(const Call& call);

// Whether the demo merchant trades on this back end (and, on EMEA, in the country).
bool inMarket(const foundation::Json& merchant, const Market& market);

// The merchant a request names in its path (by UUID or by numeric id), checked as the back ends
// check it: it exists on this back end (and in the path's country), and the token's user may act
// for it. When a check fails the reply is written (404, 403) and nothing is returned.
std::optional<foundation::Json> merchantByUuid(Call& call, Reply& reply, const std::string& uuid,
                                               const Market& market);
std::optional<foundation::Json> merchantById(Call& call, Reply& reply, const std::string& id,
                                             const Market& market);
// The merchant of the path's "{u}" (by UUID) in the market of the path.
std::optional<foundation::Json> merchantOfPath(Call& call, Reply& reply);
// The same check for a merchant already found (a voucher's merchant).
bool mayActFor(Call& call, Reply& reply, const foundation::Json& merchant, const Market& market);
// The token's user belongs to this back end; else 401, as a token of the other region is unknown there.
bool userOfMarket(Call& call, Reply& reply, const Market& market);

// The objects of the data's `listKey` array whose "merchantId" is the merchant's, in the data's order.
std::vector<foundation::Json> recordsOfMerchant(DemoData& data, const foundation::Json& merchant,
                                                const char* listKey);
// The request's body as a JSON object; else 400 and nothing.
std::optional<foundation::Json> objectBody(const Call& call, Reply& reply);

// The text under `key` ("" when missing or of another kind).
std::string textAt(const foundation::Json& object, const char* key);
// An integer field, also when written as text.
long long integer(const foundation::Json& object, const char* key, long long fallback = 0);
bool flag(const foundation::Json& object, const char* key, bool fallback = false);

// Seconds since 1970-01-01 UTC: the system clock's, or the demo clock's once it was set.
std::int64_t nowSeconds();
// The demo clock: from now on the stand-in's time starts at `unixSeconds` and runs on from there
// (the demo at a fixed date, whose dates and pictures are then the same on any day). For the
// process: a stand-in in the application's process shares the application's clock.
void setClockStart(std::int64_t unixSeconds);
// The stand-in's clock `seconds` from the system clock (negative: behind), as a back end whose
// clock is not this machine's: its answers' "Date" and the times it records follow it.
void setClockOffset(std::int64_t seconds);
// Back to the system clock.
void useSystemClock();
// What the demo clock adds to the system clock (0 unless set).
std::int64_t clockOffsetSeconds();
// "yyyy-MM-dd" (its midday, UTC) or "yyyy-MM-ddTHH:mm:ssZ"; nothing for any other text.
std::optional<std::int64_t> parseClockStart(std::string_view text);
// Relative demo times of the business data count from an anchor: the start of the UTC hour in
// which the demo data were (re)loaded, kept in the data under "demoClockAnchor", so that the
// times stay the same from one request to the next (a window listed at 14:00 is still the 14:00
// window when the merchant answers at 15:01). Outside a handler wrapped with withDemoClock: the
// current hour.
std::int64_t anchorSeconds();
// The handler with the anchor of `call.data()` fixed while it runs (on its thread).
std::function<void(Call&, Reply&)> withDemoClock(std::function<void(Call&, Reply&)> handler);
// The start of the UTC day that holds the moment.
std::int64_t startOfDay(std::int64_t seconds);
// "yyyy-MM-dd'T'HH:mm:ss'Z'", "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'" and "yyyy-MM-dd", all UTC.
std::string formatZ(std::int64_t seconds);
// "Sun, 06 Nov 1994 08:49:37 GMT" (IMF-fixdate), as an answer's "Date" field carries a time.
std::string formatHTTPDate(std::int64_t seconds);
std::string formatMilliseconds(std::int64_t seconds);
std::string formatDay(std::int64_t seconds);
// The Z form (the millisecond form too); nothing for any other text.
std::optional<std::int64_t> parseZ(std::string_view text);
// "yyyy-MM-dd" as the start of that UTC day.
std::optional<std::int64_t> parseDay(std::string_view text);
// A time of the demo data: an absolute text in the Z or millisecond form; an offset from now
// such as "now", "now-3d", "now+2h" or "now-90m" (the vouchers, which expire by the real clock);
// or an offset from anchorSeconds() such as "+26h", "-3d" or "+90m" (the business data).
std::optional<std::int64_t> demoTime(const foundation::Json& value);
// The same time kept as its rule (see DemoTimeRule).
std::optional<DemoTimeRule> demoTimeRule(const foundation::Json& value);
// Newest first by the demo time under `key`; a record without a readable time comes last.
void sortNewestFirst(std::vector<foundation::Json>& records, const char* key);

// A whole-number query value; nothing when missing or not a number.
std::optional<long long> integerQuery(const Call& call, std::string_view key);
// A positive whole number of at most nine digits; nothing when missing or malformed.
std::optional<long> positiveNumber(const std::optional<std::string>& text);
// Answers 400 naming the first of the keys that the request lacks.
bool requireQuery(const Call& call, Reply& reply, std::initializer_list<const char*> keys);
// Answers 400 unless the query's page and per_page are positive numbers.
bool readPaging(const Call& call, Reply& reply, long long& page, long long& perPage);
// The non-empty parts of a comma-separated list, in order.
std::vector<std::string> splitList(const std::string& list);

// The items of one page (1-based).
template <class Item>
std::vector<Item> pageOf(const std::vector<Item>& items, long long page, long long perPage) {
  std::vector<Item> slice;
  if (page < 1 || perPage < 1) return slice;
  const long double first = static_cast<long double>(page - 1) * static_cast<long double>(perPage);
  if (first >= static_cast<long double>(items.size())) return slice;
  for (std::size_t i = static_cast<std::size_t>(first);
       i < items.size() && slice.size() < static_cast<std::size_t>(perPage); ++i) {
    slice.push_back(items[i]);
  }
  return slice;
}
foundation::Json pagination(std::size_t total, long long page, long long perPage);

}  // namespace sandbox
