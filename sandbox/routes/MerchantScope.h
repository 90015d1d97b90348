#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Json.h"

namespace sandbox {

class Call;
struct Reply;

// Which back end a route belongs to: the US paths name no country, the EMEA paths carry the
// country code of the merchant's market.
struct Market {
  bool emea = false;
  std::string country;  // EMEA: the path's country code

  static Market us() { return {}; }
  static Market emeaCountry(std::string countryCode) { return {true, std::move(countryCode)}; }
};

// Whether the demo merchant trades on this back end (and, on EMEA, in the country).
bool inMarket(const foundation::Json& merchant, const Market& market);

// The merchant a request names in its path (by UUID or by numeric id), checked as the back ends
// check it: it exists on this back end (and in the path's country), and the token's user may act
// for it. When a check fails the reply is written (404, 403) and nothing is returned.
std::optional<foundation::Json> merchantByUuid(Call& call, Reply& reply, const std::string& uuid,
                                               const Market& market);
std::optional<foundation::Json> merchantById(Call& call, Reply& reply, const std::string& id,
                                             const Market& market);
// The same check for a merchant already found (a voucher's merchant).
bool mayActFor(Call& call, Reply& reply, const foundation::Json& merchant, const Market& market);
// The token's user belongs to this back end; else 401, as a token of the other region is unknown there.
bool userOfMarket(Call& call, Reply& reply, const Market& market);

// The text under `key`, or the empty text.
std::string textAt(const foundation::Json& object, const char* key);

// Times of the demo data: the "yyyy-MM-dd'T'HH:mm:ss'Z'" form, or relative to now as
// "now", "now-3d", "now+2h", "now-90m" (days, hours, minutes), so that the demo always has
// vouchers of today, of last week and so on. Seconds since 1970 in UTC.
std::optional<std::int64_t> demoTime(const foundation::Json& value);
std::optional<std::int64_t> parseZTime(const std::string& text);
std::string zTimeText(std::int64_t seconds);
std::int64_t nowSeconds();

}  // namespace sandbox
