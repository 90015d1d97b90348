// Persisting voucher answers: 10,000 vouchers with their options and deals, mapped through the
// typed JSON reads, persisted, linked and fetched back by identifier, beside the time that
// parsing the same JSON alone takes. Then the store's own operations at several sizes: deleting
// an option with k vouchers (1,000, 10,000, 30,000, 100,000; linear when the time per voucher stays put)
// and looking a voucher up by its main code as the redemption does, in stores of 1,000 and
// 100,000 vouchers (independent of the size when both take the same time). Repetitions are
// interleaved at random; the medians and their ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "Source/backend/KVJSON.h"
#include "bench/support/BenchSupport.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/generated/KVModel.h"
#include "platform/foundation/Json.h"
#include "platform/store/Predicate.h"

namespace {

// The remainders in answerText make the objects shared: 10,000 vouchers over 2,000 options give 5
// vouchers to an option, and 2,000 options over 500 deals give 4 options to a deal. kOptions has
// to stay a multiple of kDeals, and kVouchers at least kOptions, for that even spread and for the
// object counts checked after persisting.
constexpr int kVouchers = 10000;
constexpr int kOptions = 2000;
constexpr int kDeals = 500;

// Pads to two digits for the ISO dates, so 7 becomes "07" and 12 stays "12". Meant for 0 to 99.
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A voucher answer as the US back end shapes it: each voucher with its option and deal.
const std::string& answerText() {
  // Built on the first call and kept, so the benchmarks share one text. They call this before
  // their timed loops, which keeps the building out of the measurements.
  static const std::string text = [] {
    foundation::Json vouchers = foundation::Json::array();
    for (int i = 0; i < kVouchers; ++i) {
      // For i = 7999 the option is 1999, the deal 499 and the day "2026-08-20". The day of the
      // month stops at 28, so the date exists in every month. The deal follows from the option and
      // not from i, so an option has the same deal wherever it appears.
      const int option = i % kOptions;
      const int deal = option % kDeals;
      const std::string day = "2026-" + two(1 + i % 12) + "-" + two(1 + i % 28);
      // The entries vary on purpose in ways the mapping has to cope with: redeemedAt is null for
      // two vouchers in three, purchasedAt carries milliseconds, and redeemedQuantity is text
      // where soldQuantity is a number.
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

// Runs once per voucher, so the same deal comes by 20 times. The benchmark's check for kDeals
// objects holds only if a repeated identifier ends up in the deal already stored.
std::shared_ptr<KVDeal> persistDeal(const foundation::Json& json) {
  store::Dictionary values{
      {KVDealAttributes::identifier(), NullIfNil(KVJSON::stringForKey(json, "id"))},
      {KVDealAttributes::title(), NullIfNil(KVJSON::stringForKey(json, "title"))},
      {KVDealAttributes::permanentLink(), NullIfNil(KVJSON::stringForKey(json, "permalink"))},
      {KVDealAttributes::status(), NullIfNil(KVJSON::stringForKey(json, "status"))},
      {KVDealAttributes::startDate(), NullIfNil(KVJSON::utcDateForKey(json, "startAt", KVJSON::kDateFormatZ))},
  };
  return KVDeal::persistManagedObjectWithDictionary(KVJSON::dictionaryRemovingEmptyEntries(std::move(values)), false, 1);
}

// Maps the option's own fields and leaves its deal to persistAnswer. Amounts come from the nested
// price and value objects, with 0 as the fallback, and the currency is taken from the price alone.
std::shared_ptr<KVOption> persistOption(const foundation::Json& json) {
  const foundation::Json& price = KVJSON::dictionaryOrEmptyForKey(json, "price");
  const foundation::Json& worth = KVJSON::dictionaryOrEmptyForKey(json, "value");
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
  return KVOption::persistManagedObjectWithDictionary(KVJSON::dictionaryRemovingEmptyEntries(std::move(values)), false, 1);
}

// Maps the voucher without its option, which persistAnswer links afterwards. The answer has no
// voucher type, so 0 is stored. The date format must fit the text: purchasedAt has a fraction of a
// second ("T10:15:00.250Z") and takes the milliseconds format, the other dates take the plain one.
std::shared_ptr<KVVoucher> persistVoucher(const foundation::Json& json) {
  const foundation::Json& customer = KVJSON::dictionaryOrEmptyForKey(json, "customer");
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
  return KVVoucher::persistManagedObjectWithDictionary(KVJSON::dictionaryRemovingEmptyEntries(std::move(values)), false, 1);
}

// Maps every voucher of the answer with its option and deal, links them and saves once.
void persistAnswer(const foundation::Json& answer) {
  for (const auto& element : answer["vouchers"]) {
    auto voucher = persistVoucher(element);
    auto option = persistOption(element["option"]);
    auto deal = persistDeal(element["deal"]);
    // An option that five vouchers share is given the same deal five times, so the cost of setting
    // an unchanged link is part of the measurement.
    option->setDeal(deal);
    voucher->setOption(option);
  }
  // Saving after the loop and not per voucher makes this one save for all 10,000 vouchers. It lies
  // inside the timed part of the persisting benchmark.
  KVManagedObject::persistContext();
}

// The baseline: main divides the persisting time by this one. Both handle the same text once per
// iteration and report milliseconds, so the quotient needs no conversion.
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
  // Parsed once before the loop, so the timed part holds the mapping, linking and saving but no
  // parsing. The ratio printed by main is therefore persisting alone against parsing alone.
  const foundation::Json answer = *foundation::parseJson(answerText());
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration starts with an empty store. In a store kept from the iteration before, the
    // vouchers would already be there and the run would measure updates instead of inserts.
    KVModel::setUpInMemoryStore();
    state.ResumeTiming();
    persistAnswer(answer);
    state.PauseTiming();
    // Checked while the clock is stopped. Too many options or deals would mean that repeated
    // identifiers made duplicates, and too few vouchers that some were lost.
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
  // The identifiers are made up front, so the loop does not pay for building strings. They match
  // the "v-" ids that answerText writes.
  for (int i = 0; i < kVouchers; ++i) identifiers.push_back("v-" + std::to_string(i));
  for (auto _ : state) {
    for (const auto& identifier : identifiers) {
      auto voucher = KVVoucher::fetchWithIdentifier(identifier);
      // Following the links to the option and the deal is part of the timed work, so the figure
      // covers reaching all three objects and not just the voucher.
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

// One option with `count` vouchers, saved.
std::shared_ptr<KVOption> optionWithVouchers(int count) {
  auto option = KVOption::createEntity();
  option->setIdentifier(std::string("o-delete"));
  for (int i = 0; i < count; ++i) {
    auto voucher = KVVoucher::createEntity();
    voucher->setIdentifier("v-" + std::to_string(i));
    voucher->setMainCode(std::to_string(100000000000LL + i));
    voucher->setOption(option);
  }
  // Saved here, while the caller's clock is stopped, so that the caller's own persistContext has
  // only the deletion left to write.
  KVManagedObject::persistContext();
  return option;
}

void BM_DeleteOptionWithVouchers(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Deleting uses up the data, so the store and its vouchers are built anew for each iteration,
    // untimed.
    KVModel::setUpInMemoryStore();
    auto option = optionWithVouchers(count);
    state.ResumeTiming();
    option->deleteEntity();
    KVManagedObject::persistContext();
    state.PauseTiming();
    // Deleting an option must leave its vouchers in place with their link cleared. The link is
    // checked on the first voucher only; front() is reached only once the size equals count, which
    // is at least 1,000 here.
    if (KVOption::findAll().size() != 0 || KVVoucher::findAll().size() != static_cast<std::size_t>(count) ||
        KVVoucher::findAll().front()->option()) {
      state.SkipWithError("the option was not deleted with its links");
    }
    // Lets go of the deleted option while its store still exists, before cleanUp, and with the
    // clock stopped.
    option.reset();
    KVModel::cleanUp();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
// The arguments become part of the names main looks up, such as
// "BM_DeleteOptionWithVouchers/1000", so a size changed here must change there too. Main needs
// only the medians, so reporting aggregates alone is enough.
BENCHMARK(BM_DeleteOptionWithVouchers)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->MinTime(0.1)->Repetitions(6)->ReportAggregatesOnly(true);

// 1,000 look-ups of codes spread over the whole store, by the predicate the redemption's data
// manager uses (main code, and the customer code when one is typed).
void BM_VoucherByMainCode(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  KVModel::setUpInMemoryStore();
  for (int i = 0; i < count; ++i) {
    auto voucher = KVVoucher::createEntity();
    voucher->setIdentifier("v-" + std::to_string(i));
    voucher->setMainCode(std::to_string(100000000000LL + i));
    voucher->setSecondaryCode("C" + std::to_string(i % 977));
  }
  KVManagedObject::persistContext();
  // A fixed seed makes every repetition look up the same sequence of codes.
  std::mt19937 random(7);
  std::vector<std::pair<std::string, std::string>> codes;
  for (int i = 0; i < 1000; ++i) {
    // n lies between 0 and count - 1, so each code belongs to a stored voucher and a miss is an
    // error. The customer code repeats the formula used when storing: n = 2000 gives
    // "100000002000" and "C46".
    const int n = static_cast<int>(random() % static_cast<unsigned>(count));
    codes.emplace_back(std::to_string(100000000000LL + n), "C" + std::to_string(n % 977));
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < codes.size(); ++i) {
      store::Predicate predicate = store::Predicate::equal(KVVoucherAttributes::mainCode(), store::Value(codes[i].first));
      // Every second look-up adds the customer code, so 500 of the 1,000 test both codes. Building
      // the predicate is timed along with the search.
      if (i % 2) {
        predicate = predicate && store::Predicate::equal(KVVoucherAttributes::secondaryCode(), store::Value(codes[i].second));
      }
      auto voucher = KVVoucher::findFirst(predicate);
      if (!voucher) {
        state.SkipWithError("voucher not found by its code");
        break;
      }
      benchmark::DoNotOptimize(voucher);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(codes.size()));
  KVModel::cleanUp();
}
BENCHMARK(BM_VoucherByMainCode)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(0.2)
    ->Repetitions(6)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  mc_bench::MedianReporter reporter;
  mc_bench::runInterleaved(argc, argv, reporter);
  // Gives 0 for a benchmark that was filtered out or failed, which is why each division below is
  // guarded.
  auto at = [&](const std::string& name) { return reporter.cpuTime(name); };
  if (at("BM_ParseJsonOnly") > 0 && at("BM_PersistVouchersWithOptionsAndDeals") > 0) {
    std::cout << "persisting 10000 vouchers: " << at("BM_PersistVouchersWithOptionsAndDeals") / at("BM_ParseJsonOnly")
              << "x the parse\n";
  }
  // Milliseconds per voucher at the smallest size. If 1,000 vouchers take 2 ms and 10,000 take 24
  // ms, that is 0.002 against 0.0024, printed as 1.2x.
  const double perThousand = at("BM_DeleteOptionWithVouchers/1000") / 1000;
  if (perThousand > 0) {
    std::cout << "option delete, time per voucher relative to 1000 vouchers:";
    for (int k : {10000, 30000, 100000}) {
      const double total = at("BM_DeleteOptionWithVouchers/" + std::to_string(k));
      if (total > 0) std::cout << " " << k << ": " << (total / k) / perThousand << "x (" << total << " ms)";
    }
    std::cout << " (linear: about 1)\n";
    // Once the vouchers no longer fit in the caches, every one costs a few cache misses: the
    // time per voucher then stays put when the store grows further.
    const double perTenThousand = at("BM_DeleteOptionWithVouchers/10000") / 10000;
    const double perHundredThousand = at("BM_DeleteOptionWithVouchers/100000") / 100000;
    if (perTenThousand > 0 && perHundredThousand > 0) {
      std::cout << "option delete, time per voucher at 100000 against 10000 vouchers: "
                << perHundredThousand / perTenThousand << "x (linear: about 1)\n";
    }
  }
  // Both sizes do the same 1,000 look-ups per iteration, so the totals can be divided directly.
  if (at("BM_VoucherByMainCode/1000") > 0 && at("BM_VoucherByMainCode/100000") > 0) {
    std::cout << "voucher look-up by code, 100000 vouchers against 1000: "
              << at("BM_VoucherByMainCode/100000") / at("BM_VoucherByMainCode/1000") << "x (independent of the size: about 1)\n";
  }
  return 0;
}
