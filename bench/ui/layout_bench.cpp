// Layout of a self-sizing table of 200 rows, each a title, a date and a wrapping body: rows laid
// out by constraints (the solver) beside the same rows laid out by hand from measured text, so
// that the solver's own share of the time shows. Both the first layout (cells made, solvers
// built) and a relayout at another width (solved again in place) are measured. Run with
// --benchmark_enable_random_interleaving=true so that both sides see the same load on a shared
// machine.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace {

// Times two versions of the same table cell, one placed by constraints and one by arithmetic, with
// everything else shared. The row type is a template parameter: Rows fills the labels of either
// type, makeTable registers a factory that constructs and builds it, and firstLayout and relayout
// drive the table. The two row types must therefore keep the same label names, fonts and margins,
// or the difference in time no longer measures the solver alone. The run loop is set up once,
// before the first table is made.
constexpr int kRows = 200;

// The text depends on the row number alone, so both row types wrap the same bodies. Lengths run
// from 5 to 44 words: row 0 gets 5, row 6 gets 5 + 42 % 40 = 7. Stepping by 3 through 16 words
// visits each of them before one repeats; row 0 reads "fresh for tonight view river".
std::string bodyText(int row) {
  static const char* words[] = {"fresh", "pasta", "table", "for", "two", "booked", "tonight", "with", "a",
                                "view", "of", "the", "river", "and", "dessert", "included"};
  std::string out;
  const int count = 5 + (row * 7) % 40;
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += words[(row + i * 3) % 16];
  }
  return out;
}

std::shared_ptr<ui::Label> makeLabel(int lines, double size) {
  auto l = std::make_shared<ui::Label>();
  l->setNumberOfLines(lines);
  l->setFont(ui::Font::systemFont(size));
  return l;
}

// A row laid out by constraints.
class ConstrainedRow : public ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  // Must run once, before the cell is filled: the labels are null until then.
  void build() {
    auto content = contentView();
    title = makeLabel(1, 16);
    date = makeLabel(1, 12);
    body = makeLabel(0, 14);
    // The keys are the names that the format strings below refer to.
    const std::map<std::string, std::shared_ptr<ui::View>> views{{"title", title}, {"date", date}, {"body", body}};
    for (const auto& [name, v] : views) {
      v->setTranslatesAutoresizingMaskIntoConstraints(false);
      content->addSubview(v);
    }
    // Makes the date hold to its text's width, so that the title takes the spare room, as in
    // FramedRow.
    date->setContentHuggingPriority(251, ui::LayoutConstraintAxis::Horizontal);
    using F = ui::LayoutConstraint;
    // The date appears in no vertical format; the centre alignment with the title is what places
    // it vertically.
    content->addConstraints(F::constraintsWithVisualFormat("H:|-(15)-[title]-(8)-[date]-(15)-|",
                                                           ui::LayoutFormat::AlignAllCenterY, {}, views));
    content->addConstraints(F::constraintsWithVisualFormat("H:|-(15)-[body]-(15)-|", 0, {}, views));
    // An unbroken chain from top to bottom edge, so the row's height follows from its text.
    content->addConstraints(F::constraintsWithVisualFormat("V:|-(10)-[title]-(6)-[body]-(10)-|", 0, {}, views));
  }
  std::shared_ptr<ui::Label> title, date, body;
};

// The same row laid out by hand.
class FramedRow : public ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  void build() {
    title = makeLabel(1, 16);
    date = makeLabel(1, 12);
    body = makeLabel(0, 14);
    for (const auto& v : {title, date, body}) contentView()->addSubview(v);
  }
  // Mirrors the constraints. The 38 is 15 + 8 + 15: the title ends at w - 23 - d.width, 8 short of
  // the date. The body starts at 10 + 6 below the title's height. A row too narrow for the date
  // gets a title of zero width, not a negative one.
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    const double w = bounds().width();
    const ui::Size d = date->sizeThatFits({1e7, 1e7});
    const ui::Size t = title->sizeThatFits({1e7, 1e7});
    title->setFrame({15, 10, std::max(0.0, w - 38 - d.width), t.height});
    date->setFrame({w - 15 - d.width, 10 + (t.height - d.height) / 2, d.width, d.height});
    body->setFrame({15, 16 + t.height, w - 30, body->sizeThatFits({w - 30, 1e7}).height});
  }
  // Has to agree with layoutSubviews: 26 is the 10 above, 6 between and 10 below, and the body is
  // measured at the same width less 30.
  ui::Size sizeThatFits(ui::Size size) const override {
    const double t = title->sizeThatFits({1e7, 1e7}).height;
    return {size.width, 26 + t + body->sizeThatFits({size.width - 30, 1e7}).height};
  }
  std::shared_ptr<ui::Label> title, date, body;
};

template <typename Row>
class Rows : public ui::TableViewDataSource {
 public:
  int numberOfRows(ui::TableView&, int) override { return kRows; }
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& t, ui::IndexPath p) override {
    // The cast is unchecked: it relies on makeTable having registered this same Row type under
    // "row".
    auto cell = std::static_pointer_cast<Row>(t.dequeueReusableCell("row", p));
    cell->title->setText("Booking " + std::to_string(p.row + 1) + " for Ada Lovelace");
    // Days stay within 1 to 28, so row 28 starts again at "1 Mar".
    cell->date->setText(std::to_string(1 + p.row % 28) + " Mar");
    cell->body->setText(bodyText(p.row));
    return cell;
  }
};

// The height of 40000 allows 200 points a row on average. Callers hold rows for longer than the
// table.
template <typename Row>
std::shared_ptr<ui::TableView> makeTable(const std::shared_ptr<Rows<Row>>& rows) {
  // Tall enough that every row is on screen and measured.
  auto table = std::make_shared<ui::TableView>(ui::Rect(0, 0, 320, 40000));
  table->registerCell("row", [](const std::string& id) {
    auto cell = std::make_shared<Row>(ui::TableViewCellStyle::Default, id);
    cell->build();
    return cell;
  });
  table->setRowHeight(ui::TableView::kAutomaticDimension);
  table->setEstimatedRowHeight(100);
  table->setDataSource(rows);
  return table;
}

// The library may call a benchmark function several times, hence the guard.
void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  foundation::RunLoop::main().adoptCurrentThreadAsMain();
  foundation::RunLoop::main().useManualClock();
}

template <typename Row>
void firstLayout(benchmark::State& state) {
  setUp();
  auto rows = std::make_shared<Rows<Row>>();
  // The table is made and destroyed inside the loop, so each pass pays for new cells; only the
  // data source is reused.
  for (auto _ : state) {
    auto table = makeTable<Row>(rows);
    table->layoutIfNeeded();
    benchmark::DoNotOptimize(table->cellForRow({0, kRows - 1}));
  }
}

template <typename Row>
void relayout(benchmark::State& state) {
  setUp();
  auto rows = std::make_shared<Rows<Row>>();
  auto table = makeTable<Row>(rows);
  // Cells are made here, outside the timed loop.
  table->layoutIfNeeded();
  bool wide = false;
  for (auto _ : state) {
    // The table starts at 320, so the first pass goes to 375 and each later one changes the width
    // again; an unchanged width could leave nothing to solve.
    wide = !wide;
    table->setFrame({0, 0, wide ? 375.0 : 320.0, 40000});
    table->layoutIfNeeded();
    benchmark::DoNotOptimize(table->cellForRow({0, kRows - 1}));
  }
}

void BM_SelfSizingTableFirstLayout_Constraints(benchmark::State& s) { firstLayout<ConstrainedRow>(s); }
void BM_SelfSizingTableFirstLayout_Frames(benchmark::State& s) { firstLayout<FramedRow>(s); }
void BM_SelfSizingTableRelayout_Constraints(benchmark::State& s) { relayout<ConstrainedRow>(s); }
void BM_SelfSizingTableRelayout_Frames(benchmark::State& s) { relayout<FramedRow>(s); }

// Reports only the aggregates over 8 repetitions, each of at least 0.2 seconds.
#define MC_UI_BENCH(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(8)->ReportAggregatesOnly(true)
MC_UI_BENCH(BM_SelfSizingTableFirstLayout_Constraints);
MC_UI_BENCH(BM_SelfSizingTableFirstLayout_Frames);
MC_UI_BENCH(BM_SelfSizingTableRelayout_Constraints);
MC_UI_BENCH(BM_SelfSizingTableRelayout_Frames);

}  // namespace
