// Building the dashboard's display objects from a merchant's daily sales: the sales info of a
// period (one slot per calendar day, the summaries placed by their day) and its formatting for
// the chart (day names, summaries, scale, axis and period texts), for a week, a month and a
// year of daily sales held in the store. The time per day should stay put from a week to a
// year (linear in the days). Repetitions are interleaved at random; the medians and their
// ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <vector>

#include "Source/backend/model/KVSaleSummary.h"
#include "Source/backend/model/generated/KVModel.h"
#include "Source/dashboard/Data/MTDashboardDataManager.h"
#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/Module/MTDashboardTilePresenter.h"
#include "Source/shell/NSDateAddon.h"
#include "bench/support/BenchSupport.h"
#include "platform/foundation/RunLoop.h"

namespace {

using Summaries = std::vector<std::shared_ptr<KVSaleSummary>>;

// A year of days ending today, each with its units, as the sales client stores them (the start
// of each local day).
const Summaries& yearOfSales() {
  static const Summaries summaries = [] {
    Summaries all;
    const auto today = NSDateAddon::localDay(foundation::Date::now());
    for (int back = 364; back >= 0; --back) {
      auto summary = KVSaleSummary::createEntity();
      summary->setDate(NSDateAddon::dateBySubstractingCalendarDays(today, back));
      summary->setUnits((back * 7919) % 41);
      all.push_back(summary);
    }
    return all;
  }();
  return summaries;
}

void buildAndFormat(benchmark::State& state) {
  const int days = static_cast<int>(state.range(0));
  const auto& year = yearOfSales();
  const std::optional<Summaries> list(Summaries(year.end() - days, year.end()));
  const auto now = foundation::Date::now();
  const auto start = NSDateAddon::dateBySubstractingCalendarDays(now, days - 1);
  MTDashboardTilePresenter presenter;
  for (auto _ : state) {
    auto info = MTDashboardDataManager::dashboardInfoWithSalesSummary(list, start, now);
    presenter.formatInfoDO(info);
    benchmark::DoNotOptimize(info->salesAttributedSummaries.data());
  }
  state.SetItemsProcessed(state.iterations() * days);
}
BENCHMARK(buildAndFormat)->Arg(7)->Arg(30)->Arg(365)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  foundation::RunLoop::main().useManualClock();
  if (!KVModel::setUpInMemoryStore()) return 1;
  yearOfSales();
  mc_bench::MedianReporter reporter;
  mc_bench::runInterleaved(argc, argv, reporter, 5);
  const double week = reporter.realTime("buildAndFormat/7") / 7;
  const double year = reporter.realTime("buildAndFormat/365") / 365;
  if (week > 0 && year > 0) {
    std::cout << "\nPer day: week " << week << " us, year " << year << " us, year / week " << year / week << "\n";
  }
  return 0;
}
