/*
 * Asks the US back end for the sales per day and can also make test data of the same shape. The
 * request carries plain calendar days, and the inherited getDailySalesFromURLPath is told which
 * keys hold the days and the count. testResponseFrom fills those two keys with random numbers.
 */
#include "Source/backend/KVUSSalesAPIClient.h"

#include <random>
#include <utility>

#include "Source/shell/KVJSONLoader.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"

using foundation::Json;

KVAPIClient::Task KVUSSalesAPIClient::getDailySalesSummaryFrom(foundation::Date from, foundation::Date to,
                                                               SummariesCompletion completion) {
  // Calendar days where the merchant is, written in the wire locale.
  const foundation::DateFormatter day("yyyy-MM-dd", foundation::Locale::posix(), foundation::TimeZone::system());
  auto maker = createKVAPIPath()("v2/merchants");
  maker->appendRequiredPathComponent(merchantUUID(), "merchant UUID");
  maker->appendPathComponent(std::string("deal_sales_summary"));
  maker->addQueryParam("aggregate_by", "daily");
  maker->addQueryParam("filter_type", "all");
  maker->addQueryParam("start_date", Json(day.string(from)));
  maker->addQueryParam("end_date", Json(day.string(to)));
  return getDailySalesFromURLPath(maker, "purchasedVouchers", "quantity", std::move(completion));
}

std::optional<Json> KVUSSalesAPIClient::loadJSONNamed(const std::string& name) { return KVJSONLoader::loadJSONNamed(name); }

std::optional<Json> KVUSSalesAPIClient::loadJSONFrom(const std::filesystem::path& path) {
  return KVJSONLoader::loadJSONFrom(path);
}

store::Value KVUSSalesAPIClient::testResponseFrom(foundation::Date from, foundation::Date to) const {
  std::random_device seed;
  std::mt19937 generator(seed());
  std::uniform_int_distribution<int> quantity(0, 999);
  const foundation::Calendar calendar = foundation::Calendar::current();
  store::Array days;
  foundation::Date date = from;
  // The same-day test keeps the last day from appearing twice. From 1 March 10:00 to 3 March 15:00
  // the loop adds 1 and 2 March; 3 March 10:00 is still before `to`, but on its day, so the loop
  // ends and `to` stands for it.
  for (int offset = 1; !isSameDayWithDate1(date, to) && date < to; ++offset) {
    days.push_back(store::Dictionary{{"date", date}, {"quantity", quantity(generator)}});
    // Counted from `from` and not from the previous day, so a clock change on one day does not
    // shift the days after it.
    const auto next = calendar.adding(foundation::CalendarUnit::Day, offset, from);
    if (!next) break;
    date = *next;
  }
  days.push_back(store::Dictionary{{"date", to}, {"quantity", quantity(generator)}});
  return store::Dictionary{{"purchasedVouchers", std::move(days)}};
}

bool KVUSSalesAPIClient::isSameDayWithDate1(foundation::Date date1, foundation::Date date2) {
  const foundation::Calendar calendar = foundation::Calendar::current();
  const auto a = calendar.components(date1);
  const auto b = calendar.components(date2);
  return a.year == b.year && a.month == b.month && a.day == b.day;
}
