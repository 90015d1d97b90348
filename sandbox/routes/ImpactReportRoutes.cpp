// The best-of performance figures of the merchant's deals (US and EMEA): impressions and clicks
// over yesterday, the last 7 and the last 30 days, by channel and by platform, for all deals or
// for the deals named by "deal_ids".
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

constexpr std::int64_t kDay = 86400;

// The aggregation is the name the answer gives the period; the days both multiply the per-day
// figures and set how far back the period begins.
struct Period {
  const char* aggregation;
  int days;
};
constexpr Period kPeriods[] = {{"yesterday", 1}, {"last_7_days", 7}, {"last_30_days", 30}};
// split and breakdown take arrays of exactly three names, and split treats index 2 as the last, so
// a fourth channel or platform needs changes there too.
const char* const kChannels[] = {"facebook", "google", "kolvane"};
const char* const kPlatforms[] = {"email", "mobile", "web"};

using Counts = std::map<std::string, long long>;

// Splits a total by shares; the last part takes what rounding leaves, so the parts add up.
void split(long long total, const Json& shares, const char* const (&names)[3], Counts& into) {
  long long given = 0;
  for (int i = 0; i < 3; ++i) {
    long long part = 0;
    // The last share is never read. A total of 10 with shares 0.33 and 0.33 gives 3 and 3, and the
    // last name gets 4. With no shares at all, the whole total goes to the last name.
    if (i == 2) {
      part = total - given;
    } else {
      const Json share = shares.value(names[i], Json(0.0));
      part = static_cast<long long>(std::floor(static_cast<double>(total) * (share.is_number() ? share.get<double>() : 0.0)));
      given += part;
    }
    // Added, not assigned, because bestOf calls this once per deal entry with the same counts.
    into[names[i]] += part;
  }
}

// at() throws for a missing name, so the counts must have gone through split at least once with
// the same names; bestOf skips the element when no entry did.
Json breakdown(const Counts& counts, const char* const (&names)[3]) {
  Json object = Json::object();
  for (const char* name : names) object[name] = {{"count", counts.at(name)}};
  return object;
}

void bestOf(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  const std::string merchantId = idText((*merchant)["id"]);

  // Without "show" both metrics are answered. Unknown names in it are dropped, so a list with no
  // known name gives an empty answer, not an error.
  std::set<std::string> metrics = {"impressions", "clicks"};
  if (const auto show = call.query("show")) {
    metrics.clear();
    for (const auto& part : splitList(*show)) {
      if (part == "impressions" || part == "clicks") metrics.insert(part);
    }
  }

  std::set<std::string> merchantDeals;
  std::vector<Json> figures;
  call.data().read([&](const Json& all) {
    for (const auto& deal : all.value("deals", Json::array())) {
      if (deal.is_object() && textAt(deal, "merchantId") == merchantId) merchantDeals.insert(textAt(deal, "id"));
    }
    for (const auto& entry : all.value("impactFigures", Json::array())) {
      if (entry.is_object()) figures.push_back(entry);
    }
  });

  // Without "deal_ids" all of the merchant's deals count. A deal of another merchant is answered
  // 404 just like one that does not exist.
  std::set<std::string> wanted = merchantDeals;
  if (const auto dealIds = call.query("deal_ids")) {
    wanted.clear();
    for (const auto& id : splitList(*dealIds)) {
      if (!merchantDeals.count(id)) {
        reply.error(404, "not_found", "unknown deal " + id);
        return;
      }
      wanted.insert(id);
    }
  }

  // Periods are whole UTC days that end one second before today begins: last_7_days runs from
  // midnight seven days ago to yesterday 23:59:59.
  const std::int64_t today = startOfDay(nowSeconds());
  Json elements = Json::array();
  for (const auto& period : kPeriods) {
    for (const char* metric : {"impressions", "clicks"}) {
      if (!metrics.count(metric)) continue;
      Counts channels;
      Counts platforms;
      long long total = 0;
      bool any = false;
      for (const auto& entry : figures) {
        if (!wanted.count(textAt(entry, "dealId"))) continue;
        any = true;
        const std::string perDayKey = std::string(metric) + "PerDay";
        // The data hold one figure per day, read from "impressionsPerDay" or "clicksPerDay"; 120 a
        // day becomes 840 over seven days.
        const long long count = integer(entry, perDayKey.c_str()) * period.days;
        total += count;
        split(count, entry.value("channels", Json::object()), kChannels, channels);
        split(count, entry.value("platforms", Json::object()), kPlatforms, platforms);
      }
      // Deals without figures give no element, which differs from figures that add up to zero.
      if (!any) continue;
      elements.push_back({{"aggregation", period.aggregation},
                          {"from", formatMilliseconds(today - period.days * kDay)},
                          {"to", formatMilliseconds(today - 1)},
                          {metric,
                           {{"count", total},
                            {"channels", breakdown(channels, kChannels)},
                            {"platforms", breakdown(platforms, kPlatforms)}}}});
    }
  }
  reply.json(200, {{"best_of_deal_performances", elements}});
}

}  // namespace

void registerImpactReportRoutes(Server& server) {
  const auto authorised = Server::Access::Authorised;
  server.route("GET", "v2/merchants/{u}/deals/performance/bestof", authorised, bestOf);
  server.route("GET", "v2/{cc}/merchants/{u}/deals/performance/bestof", authorised, bestOf);
}

}  // namespace sandbox
