// Fine print on the deal screen as the merchant sees it: the option row expanded, its fine print
// read from the back end's HTML, the row measured at the phone's width, laid out and its visible
// part drawn (a phone screen's height, as the screen shows it). Outside HTML sets the cost, so the
// costly shape is measured beside ordinary fine print: many short runs of their own style (the
// worst the reader meets) at 1 KiB, 100 KiB and 3.2 MB, and plain prose of the same sizes. The aim
// is under 0.3 s for the 3.2 MB case and under one frame (16.7 ms) per KiB for every case.
// Repetitions are interleaved at random; the medians are printed at the end.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <string>

#include "Source/deals/DealDetail/DealDetailOptionDO.h"
#include "Source/deals/DealDetail/DealDetailOptionTableViewCell.h"
#include "Source/shell/NSStringRedemption.h"
#include "bench/support/BenchSupport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Renderer.h"

namespace {

constexpr double kPhoneWidth = 320;
constexpr double kPhoneHeight = 568;

// Alternating one-letter runs of their own style, 16 bytes a pair.
std::string styledRuns(long long bytes) {
  std::string html;
  for (long long i = 0; i < bytes / 16; ++i) html += "<b>x</b><i>y</i>";
  return html;
}

// The same shape with letters that do not repeat in a pattern (nothing of it is laid out once
// for many places).
std::string styledRandomRuns(long long bytes) {
  std::string html;
  unsigned state = 12345;
  auto letter = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<char>('a' + (state >> 16) % 26);
  };
  for (long long i = 0; i < bytes / 16; ++i) {
    html += "<b>";
    html += letter();
    html += "</b><i>";
    html += letter();
    html += "</i>";
  }
  return html;
}

// Ordinary fine print: numbered paragraphs of sentences, a little emphasis.
std::string prose(long long bytes) {
  std::string html;
  for (int n = 1;; ++n) {
    const std::string paragraph =
        "<p>" + std::to_string(n) + ". Limit 1 per person, may buy 1 additional as a gift. Valid only for option "
        "purchased. <b>Appointment required.</b> Merchant is solely responsible to purchasers for the care and "
        "quality of the advertised goods and services. <i>Not valid with other offers.</i></p>";
    if (static_cast<long long>(html.size() + paragraph.size()) > bytes) break;
    html += paragraph;
  }
  return html;
}

DealDetailOptionDO option(std::string finePrint) {
  DealDetailOptionDO o("Pastry box for two", 300, 120, 40, 80, OptionExpirationType::relative, 90, std::nullopt,
                       std::move(finePrint), 1180, 33330, "USD");
  o.formatTexts();
  return o;
}

// The option row inside a phone-sized screen that clips it.
struct Screen {
  Screen() {
    root->setFrame(ui::Rect(0, 0, kPhoneWidth, kPhoneHeight));
    root->setClipsToBounds(true);
    cell->awakeFromNib();
    root->addSubview(cell);
  }
  void show(const DealDetailOptionDO& o) {
    cell->setup(o, true, nullptr);
    const ui::Size size = cell->sizeThatFits({kPhoneWidth, 1e7});
    cell->setFrame(ui::Rect(0, 0, kPhoneWidth, size.height));
    cell->layoutIfNeeded();
    benchmark::DoNotOptimize(ui::Renderer::render(*root, 1));
  }
  std::shared_ptr<ui::View> root = std::make_shared<ui::View>();
  std::shared_ptr<DealDetailOptionTableViewCell> cell = std::make_shared<DealDetailOptionTableViewCell>();
};

void perKiB(benchmark::State& state, long long bytes) {
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}

void readStyledRuns(benchmark::State& state) {
  const std::string html = styledRuns(state.range(0));
  for (auto _ : state) {
    auto text = NSStringRedemption::htmlWithFont(html, "OpenSans", 12);
    benchmark::DoNotOptimize(text);
  }
  perKiB(state, static_cast<long long>(html.size()));
}

// Each run shows fine print of its own (a number in front), so that nothing measured for an
// earlier run is used again.
void show(benchmark::State& state, const std::string& html) {
  Screen screen;
  long long run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto o = option(std::to_string(++run) + " " + html);
    state.ResumeTiming();
    screen.show(o);
  }
  perKiB(state, static_cast<long long>(html.size()));
}

void showStyledRuns(benchmark::State& state) { show(state, styledRuns(state.range(0))); }

void showStyledRandomRuns(benchmark::State& state) { show(state, styledRandomRuns(state.range(0))); }

void showProse(benchmark::State& state) { show(state, prose(state.range(0))); }

constexpr long long kSmall = 1024, kMedium = 100 * 1024, kLarge = 3200000;

BENCHMARK(readStyledRuns)->Arg(kSmall)->Arg(kMedium)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(showStyledRuns)->Arg(kSmall)->Arg(kMedium)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(showStyledRandomRuns)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(showProse)->Arg(kSmall)->Arg(kMedium)->Arg(kLarge)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  foundation::RunLoop::main().useManualClock();
  mc_bench::MedianReporter reporter;
  mc_bench::runInterleaved(argc, argv, reporter, 5);
  std::cout << "\nMedians, ms (ms per KiB):\n";
  for (const char* name : {"readStyledRuns", "showStyledRuns", "showStyledRandomRuns", "showProse"}) {
    for (long long bytes : {kSmall, kMedium, kLarge}) {
      const std::string key = std::string(name) + "/" + std::to_string(bytes);
      if (reporter.realTime(key) <= 0) continue;
      const double ms = reporter.realTime(key);
      std::cout << "  " << key << ": " << ms << " (" << ms / (static_cast<double>(bytes) / 1024) << ")\n";
    }
  }
  std::cout << "Aim: showStyledRuns/" << kLarge << " under 300 ms; every case under 16.7 ms per KiB.\n";
  return 0;
}
