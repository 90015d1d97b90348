// A US voucher-list answer stored through the application's own voucher mapping
// (KVUSVoucherAPIClient::storeVouchersWithOptionsAndDeals: vouchers, options and deals, linked,
// saved once) beside parsing the same answer alone, at 1,000, 10,000 and 100,000 vouchers.
// Repetitions are interleaved at random so that both sides see the same load; the medians and
// their ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Source/backend/KVUSVoucherAPIClient.h"
#include "bench/support/BenchSupport.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/generated/KVModel.h"
#include "platform/foundation/Json.h"

namespace {

using foundation::Json;

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

Json money(int amount) { return {{"amount", amount}, {"currencyCode", "USD"}}; }

// One element of "vouchers" as the US back end shapes it with every section the client asks for
// ("pagination,customer,deal,product,inventoryProduct,redemption"): five vouchers per option,
// four options per deal.
Json voucherElement(int i) {
  const int option = i / 5;
  const int deal = option / 4;
  const std::string day = "2026-" + two(1 + i % 12) + "-" + two(1 + i % 28);
  const bool redeemed = i % 3 == 0;
  Json redemption = {{"status", redeemed ? "redeemed" : "redeemable"}, {"currencyCode", "USD"}};
  if (redeemed) {
    redemption["redeemedAt"] = day + "T12:00:00Z";
    redemption["sourceType"] = "merchant-mobile";
    redemption["location"] = "merchant-ios-4f1c";
    redemption["totalBill"] = money(1000 + i % 7 * 350);
    redemption["totalTip"] = money(i % 5 * 100);
  }
  char uuid[40];
  std::snprintf(uuid, sizeof uuid, "5a1f0c3e-%04x-4b6e-8c1a-%012d", i % 0x10000, i);
  return {
      {"uuid", uuid},
      {"details",
       {{"publicRedemptionCode", {{"code", "BDB-" + std::to_string(100000 + i)}}},
        {"hasRetainedValue", i % 11 == 0},
        {"expiresAt", "2027-" + two(1 + i % 12) + "-" + two(1 + i % 28) + "T23:59:59Z"},
        {"fulfillment", {{"status", "fulfilled"}, {"reservedAt", day + "T10:15:00Z"}}},
        {"merchantRedeemable",
         {{"isRedeemable", !redeemed},
          {"redeemed", redeemed},
          {"refunded", false},
          {"unfulfilled", false},
          {"paymentCancelled", false}}},
        {"redemption", redemption}}},
      {"customer", {{"firstName", "Ada"}, {"lastName", "Lovelace " + std::to_string(i % 50)}}},
      {"deal",
       {{"id", "a1f4c2d0-5b7e-4c11-9d3a-" + std::to_string(100000000000 + deal)},
        {"slug", "blue-door-bakery-" + std::to_string(deal)},
        {"title", "Breakfast for two at Blue Door Bakery " + std::to_string(deal)},
        {"merchandisingProduct", {{"id", std::to_string(400000 + option)}, {"title", "Option " + std::to_string(option)}}},
        {"inventoryProduct",
         {{"finePrint", "Valid Monday to Friday. Limit 1 per person. Not valid with other offers."},
          {"priceSummary", {{"value", money(5000 + option % 90)}, {"price", money(2500 + option % 90)}}}}}}},
  };
}

const std::string& answerText(int vouchers) {
  static std::map<int, std::string> texts;
  auto it = texts.find(vouchers);
  if (it == texts.end()) {
    Json list = Json::array();
    for (int i = 0; i < vouchers; ++i) list.push_back(voucherElement(i));
    Json answer = {{"pagination", {{"total", vouchers}, {"page", 1}}}, {"vouchers", std::move(list)}};
    it = texts.emplace(vouchers, answer.dump()).first;
  }
  return it->second;
}

// Each run starts from a trimmed heap: what the runs before it (100,000 vouchers) left in the
// allocator would otherwise weigh on whichever side runs after them.
void startFromATrimmedHeap() { malloc_trim(0); }

void BM_ParseAnswer(benchmark::State& state) {
  const std::string& text = answerText(static_cast<int>(state.range(0)));
  startFromATrimmedHeap();
  for (auto _ : state) {
    auto parsed = foundation::parseJson(text);
    if (!parsed.ok()) state.SkipWithError("the answer does not parse");
    benchmark::DoNotOptimize(parsed);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// From the parsed answer to the saved store: the mapping, the fetch-or-create of each object, the
// links and the save, and the store's release (the parse side frees its tree inside its timing
// too). Only the check is outside the timing.
void BM_StoreParsedAnswer(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Json answer = *foundation::parseJson(answerText(count));
  startFromATrimmedHeap();
  for (auto _ : state) {
    KVModel::setUpInMemoryStore();
    auto vouchers = KVUSVoucherAPIClient::storeVouchersWithOptionsAndDeals(answer);
    benchmark::DoNotOptimize(vouchers);
    state.PauseTiming();
    if (static_cast<int>(vouchers.size()) != count || KVOption::findAll().size() != static_cast<std::size_t>(count / 5) ||
        KVDeal::findAll().size() != static_cast<std::size_t>((count / 5 + 3) / 4) || !vouchers.back()->option() ||
        !vouchers.back()->option()->deal()) {
      state.SkipWithError("wrong objects stored");
    }
    state.ResumeTiming();
    vouchers.clear();
    KVModel::cleanUp();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// The whole way from the answer's text to the saved store, and back: the parsed tree and the store
// are released inside the timing, as the parse side's tree is.
void BM_ParseAndStoreAnswer(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string& text = answerText(count);
  startFromATrimmedHeap();
  for (auto _ : state) {
    KVModel::setUpInMemoryStore();
    std::size_t stored = 0;
    {
      auto parsed = foundation::parseJson(text);
      auto vouchers = KVUSVoucherAPIClient::storeVouchersWithOptionsAndDeals(*parsed);
      benchmark::DoNotOptimize(vouchers);
      stored = vouchers.size();
    }
    KVModel::cleanUp();
    if (static_cast<int>(stored) != count) state.SkipWithError("wrong objects stored");
  }
  state.SetItemsProcessed(state.iterations() * count);
}

#define MC_MAPPING_BENCH(fn)                                                                                 \
  BENCHMARK(fn)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(8) \
      ->ReportAggregatesOnly(true)
MC_MAPPING_BENCH(BM_ParseAnswer);
MC_MAPPING_BENCH(BM_StoreParsedAnswer);
MC_MAPPING_BENCH(BM_ParseAndStoreAnswer);

}  // namespace

int main(int argc, char** argv) {
  mc_bench::MedianReporter reporter;
  mc_bench::runInterleaved(argc, argv, reporter);
  for (const char* size : {"1000", "10000", "100000"}) {
    const double parse = reporter.cpuTime(std::string("BM_ParseAnswer/") + size);
    const double store = reporter.cpuTime(std::string("BM_StoreParsedAnswer/") + size);
    const double whole = reporter.cpuTime(std::string("BM_ParseAndStoreAnswer/") + size);
    if (parse <= 0) continue;
    std::cout << size << " vouchers: parse " << parse << " ms";
    if (store > 0) std::cout << ", mapping to the store " << store << " ms (" << store / parse << "x the parse)";
    if (whole > 0) std::cout << ", text to store " << whole << " ms (" << whole / parse << "x the parse)";
    std::cout << "\n";
  }
  KVModel::cleanUp();
  return 0;
}
