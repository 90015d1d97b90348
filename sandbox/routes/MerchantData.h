#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"
#include "sandbox/Call.h"
#include "sandbox/Reply.h"

// Shared steps of the routes that answer from a merchant's business data (deals, bookings,
// payments, reviews, sales, impact figures): the wire forms of dates, the demo data's relative
// times, paging. (The merchant of a path is checked with MerchantScope.h.)
namespace sandbox::merchantdata {

using foundation::Json;

// The text of a string field ("" when missing or of another kind).
std::string text(const Json& object, const char* key);
// An integer field, also when written as text.
long long integer(const Json& object, const char* key, long long fallback = 0);
bool flag(const Json& object, const char* key, bool fallback = false);

// Seconds since 1970-01-01 UTC.
std::int64_t nowSeconds();
// Relative demo times count from an anchor: the start of the UTC hour in which the demo data
// were (re)loaded, kept in the data under "demoClockAnchor", so that the times stay the same
// from one request to the next (a window listed at 14:00 is still the 14:00 window when the
// merchant answers at 15:01). Outside a handler wrapped with withDemoClock: the current hour.
std::int64_t anchorSeconds();
// The handler with the anchor of `call.data()` fixed while it runs (on its thread).
std::function<void(Call&, Reply&)> withDemoClock(std::function<void(Call&, Reply&)> handler);
// The start of the UTC day that holds the moment.
std::int64_t startOfDay(std::int64_t seconds);
// "yyyy-MM-dd'T'HH:mm:ss'Z'", "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'" and "yyyy-MM-dd", all UTC.
std::string formatZ(std::int64_t seconds);
std::string formatMilliseconds(std::int64_t seconds);
std::string formatDay(std::int64_t seconds);
// The Z form (the millisecond form too); nothing for any other text.
std::optional<std::int64_t> parseZ(std::string_view text);
// "yyyy-MM-dd" as the start of that UTC day.
std::optional<std::int64_t> parseDay(std::string_view text);
// A time of the demo data: an absolute text in the Z or millisecond form, or an offset from
// anchorSeconds() such as "+26h", "-3d" or "+90m".
std::optional<std::int64_t> demoTime(const Json& value);

// A whole-number query value; nothing when missing or not a number.
std::optional<long long> integerQuery(const Call& call, std::string_view key);
// Answers 400 naming the first of the keys that the request lacks.
bool requireQuery(const Call& call, Reply& reply, std::initializer_list<const char*> keys);
// Answers 400 unless the query's page and per_page are positive numbers.
bool readPaging(const Call& call, Reply& reply, long long& page, long long& perPage);
// The items of one page (1-based).
std::vector<Json> pageOf(const std::vector<Json>& items, long long page, long long perPage);
Json pagination(std::size_t total, long long page, long long perPage);

}  // namespace sandbox::merchantdata
