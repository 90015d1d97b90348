// Vouchers per day: the US daily sales summary (purchases) and the EMEA redemption history.
#include <cstdint>
#include <optional>
#include <string>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

// Seconds in a day; days are handled as the second at which they start.
constexpr std::int64_t kDay = 86400;
// Bounds the loop and the size of the answer in answerDays.
constexpr std::int64_t kLongestPeriodDays = 400;

// The merchant's figure for the day that starts at `day` (UTC).
long long figureOfDay(const Json& pattern, std::int64_t day) {
  if (!pattern.is_array() || pattern.empty()) return 0;
  // The pattern repeats without end, indexed by the days since the epoch: with 7 figures, day
  // number 10 takes index 3.
  std::int64_t index = (day / kDay) % static_cast<std::int64_t>(pattern.size());
  // The remainder of a day before 1970 is negative in C++: day number -1 with 7 figures gives -1,
  // moved to index 6.
  if (index < 0) index += static_cast<std::int64_t>(pattern.size());
  const Json& value = pattern[static_cast<std::size_t>(index)];
  return value.is_number_integer() ? value.get<long long>() : 0;
}

// Returns a copy, usable after the read has ended. A merchant without an entry gets an empty
// pattern, which figureOfDay turns into zeros; of several entries for one merchant the last
// counts.
Json patternOf(DemoData& data, const Json& merchant, const char* key) {
  Json pattern = Json::array();
  const std::string merchantId = idText(merchant["id"]);
  data.read([&](const Json& all) {
    for (const auto& entry : all.value("dailySales", Json::array())) {
      if (entry.is_object() && textAt(entry, "merchantId") == merchantId) pattern = entry.value(key, Json::array());
    }
  });
  return pattern;
}

// One element per day from the first day to the last, both included.
bool answerDays(Reply& reply, const Json& pattern, std::int64_t first, std::int64_t last,
                const char* listKey, const char* countKey) {
  if (last < first) {
    reply.error(400, "invalid_request", "the period ends before it starts");
    return false;
  }
  // Both ends count, hence the plus one: equal days make a period of 1, and 400 days are still
  // accepted. The check comes before the loop so that a huge period is never built.
  if ((last - first) / kDay + 1 > kLongestPeriodDays) {
    reply.error(400, "invalid_request", "the period is too long");
    return false;
  }
  Json days = Json::array();
  long long total = 0;
  for (std::int64_t day = first; day <= last; day += kDay) {
    const long long count = figureOfDay(pattern, day);
    total += count;
    days.push_back({{"date", formatDay(day)}, {countKey, count}});
  }
  reply.json(200, {{listKey, days}, {"total", total}});
  return true;
}

// The required keys are checked first, which is what allows the query values to be dereferenced
// below without a test.
void usDailySales(Call& call, Reply& reply) {
  const auto merchant = merchantByUuid(call, reply, call.arg("u"), Market::us());
  if (!merchant) return;
  if (!requireQuery(call, reply, {"aggregate_by", "filter_type", "start_date", "end_date"})) return;
  if (*call.query("aggregate_by") != "daily") {
    reply.error(400, "invalid_request", "only daily aggregation is offered");
    return;
  }
  const auto start = parseDay(*call.query("start_date"));
  const auto end = parseDay(*call.query("end_date"));
  if (!start || !end) {
    reply.error(400, "invalid_request", "start_date and end_date are dates of the form yyyy-MM-dd");
    return;
  }
  answerDays(reply, patternOf(call.data(), *merchant, "purchased"), *start, *end, "purchasedVouchers",
             "quantity");
}

void emeaRedemptionHistory(Call& call, Reply& reply) {
  const auto merchant =
      merchantById(call, reply, call.arg("m"), Market::emeaCountry(call.arg("cc")));
  if (!merchant) return;
  if (!requireQuery(call, reply, {"fromDate", "toDate"})) return;
  const auto from = parseZ(*call.query("fromDate"));
  const auto to = parseZ(*call.query("toDate"));
  if (!from || !to) {
    reply.error(400, "invalid_request", "fromDate and toDate are times of the form yyyy-MM-ddTHH:mm:ssZ");
    return;
  }
  // Times are cut to the start of their day, so partial days count in full: from 15:00 on one day
  // to 01:00 on the next gives two elements. It also keeps the loop's steps on day starts.
  answerDays(reply, patternOf(call.data(), *merchant, "redeemed"), startOfDay(*from), startOfDay(*to),
             "redemption_history", "unitsRedeemed");
}

}  // namespace

void registerSalesRoutes(Server& server) {
  const auto authorised = Server::Access::Authorised;
  server.route("GET", "v2/merchants/{u}/deal_sales_summary", authorised, usDailySales);
  server.route("GET", "v2/{cc}/merchants/{m}/redemption_history.json", authorised, emeaRedemptionHistory);
}

}  // namespace sandbox
