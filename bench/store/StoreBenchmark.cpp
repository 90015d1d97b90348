// Persisting voucher answers: 10,000 vouchers with their options and deals, mapped through the
// typed JSON reads, persisted, linked and fetched back by identifier, beside the time that
// parsing the same JSON alone takes.
#include <benchmark/benchmark.h>

#include <string>

#include "Source/backend/KVJSON.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/generated/KVModel.h"
#include "platform/foundation/Json.h"

namespace {

constexpr int kVouchers = 10000;
constexpr int kOptions = 2000;
constexpr int kDeals = 500;

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A voucher answer as the US back end shapes it: each voucher with its option and deal.
const std::string& answerText() {
  static const std::string text = [] {
    foundation::Json vouchers = foundation::Json::array();
    for (int i = 0; i < kVouchers; ++i) {
      const int option = i % kOptions;
      const int deal = option % kDeals;
      const std::string day = "2026-" + two(1 + i % 12) + "-" + two(1 + i % 28);
      vouchers.push_back({
          {"id", "v-" + std::to_string(i)},
          {"redemptionCode", std::to_string(100000000000LL + i)},
          {"customerCode", "C" + std::to_string(i % 977)},
          {"status", i % 3 == 0 ? "redeemed" : "redeemable"},
          {"redeemable", i % 3 != 0},
          {"refunded", false},
          {"expiresAt", day + "T23:59:59Z"},
          {"purchasedAt", day + "T10:15:00.250Z"},
          {"redeemedAt", i % 3 == 0 ? foundation::Json(day + "T12:00:00Z") : foundation::Json()},
          {"amountSpent", i % 7 * 1000},
          {"customer", {{"firstName", "Ada"}, {"lastName", "Lovelace " + std::to_string(i % 50)}}},
          {"option",
           {{"id", "o-" + std::to_string(option)},
            {"title", "Option " + std::to_string(option)},
            {"price", {{"amount", 2500 + option}, {"currencyCode", "USD"}}},
            {"value", {{"amount", 5000 + option}, {"currencyCode", "USD"}}},
            {"expiresAt", "2027-01-01T00:00:00Z"},
            {"soldQuantity", 40},
            {"redeemedQuantity", "12"}}},
          {"deal",
           {{"id", "d-" + std::to_string(deal)},
            {"title", "Deal " + std::to_string(deal)},
            {"permalink", "deal-" + std::to_string(deal)},
            {"status", "open"},
            {"startAt", "2025-06-01T00:00:00Z"}}},
      });
    }
    return foundation::Json{{"vouchers", vouchers}}.dump();
  }();
  return text;
}

std::shared_ptr<KVDeal> persistDeal(const foundation::Json& json) {
  store::Dictionary values{
      {KVDealAttributes::identifier(), NullIfNil(KVJSON::stringForKey(json, "id"))},
      {KVDealAttributes::title(), NullIfNil(KVJSON::stringForKey(json, "title"))},
      {KVDealAttributes::permanentLink(), NullIfNil(KVJSON::stringForKey(json, "permalink"))},
      {KVDealAttributes::status(), NullIfNil(KVJSON::stringForKey(json, "status"))},
      {KVDealAttributes::startDate(), NullIfNil(KVJSON::utcDateForKey(json, "startAt", KVJSON::kDateFormatZ))},
  };
  return KVDeal::persistManagedObjectWithDictionary(KVJSON::dictionaryRemovingEmptyEntries(values), false, 1);
}

std::shared_ptr<KVOption> persistOption(const foundation::Json& json) {
  const foundation::Json price = KVJSON::dictionaryForKey(json, "price", foundation::Json::object()).value();
  const foundation::Json worth = KVJSON::dictionaryForKey(json, "value", foundation::Json::object()).value();
  store::Dictionary values{
      {KVOptionAttributes::identifier(), NullIfNil(KVJSON::stringForKey(json, "id"))},
      {KVOptionAttributes::title(), NullIfNil(KVJSON::stringForKey(json, "title"))},
      {KVOptionAttributes::priceAmount(), KVJSON::longLongForKey(price, "amount", 0)},
      {KVOptionAttributes::valueAmount(), KVJSON::longLongForKey(worth, "amount", 0)},
      {KVOptionAttributes::currencyCode(), NullIfNil(KVJSON::stringForKey(price, "currencyCode"))},
      {KVOptionAttributes::soldUnits(), KVJSON::longLongForKey(json, "soldQuantity", 0)},
      {KVOptionAttributes::redeemedUnits(), KVJSON::longLongForKey(json, "redeemedQuantity", 0)},
      {KVOptionAttributes::expirationDate(), NullIfNil(KVJSON::utcDateForKey(json, "expiresAt", KVJSON::kDateFormatZ))},
  };
  return KVOption::persistManagedObjectWithDictionary(KVJSON::dictionaryRemovingEmptyEntries(values), false, 1);
}

std::shared_ptr<KVVoucher> persistVoucher(const foundation::Json& json) {
  const foundation::Json customer = KVJSON::dictionaryForKey(json, "customer", foundation::Json::object()).value();
  store::Dictionary values{
      {KVVoucherAttributes::identifier(), NullIfNil(KVJSON::stringForKey(json, "id"))},
      {KVVoucherAttributes::mainCode(), NullIfNil(KVJSON::stringForKey(json, "redemptionCode"))},
      {KVVoucherAttributes::secondaryCode(), NullIfNil(KVJSON::stringForKey(json, "customerCode"))},
      {KVVoucherAttributes::voucherType(), 0},
      {KVVoucherAttributes::status(), NullIfNil(KVJSON::stringForKey(json, "status"))},
      {KVVoucherAttributes::redeemable(), KVJSON::boolForKey(json, "redeemable", false)},
      {KVVoucherAttributes::refunded(), KVJSON::boolForKey(json, "refunded", false)},
      {KVVoucherAttributes::expirationDate(), NullIfNil(KVJSON::utcDateForKey(json, "expiresAt", KVJSON::kDateFormatZ))},
      {KVVoucherAttributes::soldDate(), NullIfNil(KVJSON::utcDateForKey(json, "purchasedAt", KVJSON::kDateFormatMilliseconds))},
      {KVVoucherAttributes::usageDate(), NullIfNil(KVJSON::utcDateForKey(json, "redeemedAt", KVJSON::kDateFormatZ))},
      {KVVoucherAttributes::amountSpent(), KVJSON::longLongForKey(json, "amountSpent", 0)},
      {KVVoucherAttributes::customerFirstName(), NullIfNil(KVJSON::stringForKey(customer, "firstName"))},
      {KVVoucherAttributes::customerLastName(), NullIfNil(KVJSON::stringForKey(customer, "lastName"))},
  };
  return KVVoucher::persistManagedObjectWithDictionary(KVJSON::dictionaryRemovingEmptyEntries(values), false, 1);
}

// Maps every voucher of the answer with its option and deal, links them and saves once.
void persistAnswer(const foundation::Json& answer) {
  for (const auto& element : answer["vouchers"]) {
    auto voucher = persistVoucher(element);
    auto option = persistOption(element["option"]);
    auto deal = persistDeal(element["deal"]);
    option->setDeal(deal);
    voucher->setOption(option);
  }
  KVManagedObject::persistContext();
}

void BM_ParseJsonOnly(benchmark::State& state) {
  const std::string& text = answerText();
  for (auto _ : state) {
    auto parsed = foundation::parseJson(text);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetItemsProcessed(state.iterations() * kVouchers);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseJsonOnly)->Unit(benchmark::kMillisecond);

void BM_PersistVouchersWithOptionsAndDeals(benchmark::State& state) {
  const foundation::Json answer = *foundation::parseJson(answerText());
  for (auto _ : state) {
    state.PauseTiming();
    KVModel::setUpInMemoryStore();
    state.ResumeTiming();
    persistAnswer(answer);
    state.PauseTiming();
    if (KVVoucher::findAll().size() != kVouchers || KVOption::findAll().size() != kOptions ||
        KVDeal::findAll().size() != kDeals) {
      state.SkipWithError("wrong number of objects");
    }
    KVModel::cleanUp();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kVouchers);
}
BENCHMARK(BM_PersistVouchersWithOptionsAndDeals)->Unit(benchmark::kMillisecond);

void BM_FetchVoucherByIdentifier(benchmark::State& state) {
  KVModel::setUpInMemoryStore();
  persistAnswer(*foundation::parseJson(answerText()));
  std::vector<std::string> identifiers;
  for (int i = 0; i < kVouchers; ++i) identifiers.push_back("v-" + std::to_string(i));
  for (auto _ : state) {
    for (const auto& identifier : identifiers) {
      auto voucher = KVVoucher::fetchWithIdentifier(identifier);
      if (!voucher || !voucher->option() || !voucher->option()->deal()) {
        state.SkipWithError("voucher not found with its option and deal");
        break;
      }
      benchmark::DoNotOptimize(voucher);
    }
  }
  state.SetItemsProcessed(state.iterations() * kVouchers);
  KVModel::cleanUp();
}
BENCHMARK(BM_FetchVoucherByIdentifier)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
