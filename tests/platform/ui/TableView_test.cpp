/*
 * Checks the table's dealings with its data source and delegate: which rows get cells, how cells
 * are reused, how a tap becomes a selection, and how updates and pull-to-refresh are reported.
 * Rows plays both roles, and its vector of row counts is the model, which a test may change
 * directly before an update. The fixture counts the cells its factory builds, so reuse shows as a
 * count that barely grows while new rows appear.
 */
#include <gmock/gmock.h>

#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  int numberOfSections(TableView&) override { return static_cast<int>(sections.size()); }
  int numberOfRows(TableView&, int s) override { return sections[static_cast<std::size_t>(s)]; }
  std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath p) override {
    auto cell = t.dequeueReusableCell("row", p);
    // The text spells out the index path, such as "0:14", so a reused cell that was not filled
    // again would be caught.
    cell->textLabel()->setText(std::to_string(p.section) + ":" + std::to_string(p.row));
    ++made;
    return cell;
  }
  std::optional<std::string> titleForHeader(TableView&, int s) override { return "Section " + std::to_string(s); }
  void didSelectRow(TableView&, IndexPath p) override { selected.push_back(p); }
  std::optional<IndexPath> willSelectRow(TableView&, IndexPath p) override {
    // An empty result refuses the selection, here for the first row of each section; otherwise the
    // returned path is the one to select.
    if (p.row == 0) return std::nullopt;
    return p;
  }
  std::vector<int> sections{30, 5};
  std::vector<IndexPath> selected;
  int made = 0;
};

class TableViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    screen = std::make_shared<ViewController>();
    showWindow(screen);
    table = std::make_shared<TableView>(Rect(0, 0, 375, 440));
    table->registerCell("row", [this](const std::string& id) {
      ++cellsCreated;
      return std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
    });
    screen->view()->addSubview(table);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->setSectionHeaderHeight(30);
  }
  std::shared_ptr<ViewController> screen;
  std::shared_ptr<TableView> table;
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  int cellsCreated = 0;
};

TEST_F(TableViewTest, OnlyVisibleRowsHaveCellsAndCellsAreReused) {
  auto visible = table->indexPathsForVisibleRows();
  // Row 9 spans 426 to 470, so it is cut off by the bottom edge at 440 but still counts as
  // visible.
  ASSERT_EQ(visible.size(), 10u);  // 30 header + 10 × 44 > 440
  EXPECT_EQ(visible.front(), (IndexPath{0, 0}));
  EXPECT_EQ(table->contentSize().height, 2 * 30 + 35 * 44);
  // The top is 30 + 1320 + 30 + 88 = 1468: both headers, the 30 rows of section 0 and two rows of
  // section 1.
  EXPECT_EQ(table->rectForRow({1, 2}), (Rect{0, 30 + 30 * 44 + 30 + 2 * 44, 375, 44}));
  EXPECT_EQ(table->cellForRow({0, 3})->textLabel()->text(), "0:3");
  EXPECT_FALSE(table->cellForRow({0, 20}));
  const int created = cellsCreated;
  // Scrolls to offset 220, so the view covers 220 to 660. Rows 4 to 14 now show, the last from 646
  // on: eleven rows where there were ten, which is why one extra cell is allowed below.
  table->drag({0, -44 * 5});
  EXPECT_EQ(table->cellForRow({0, 14})->textLabel()->text(), "0:14");
  EXPECT_LE(cellsCreated, created + 1);  // rows scrolled out were reused
  EXPECT_TRUE(table->headerView(0) == nullptr || table->contentOffset().y < 30);
}

TEST_F(TableViewTest, TappingARowAsksTheDelegateAndSelects) {
  auto cell = table->cellForRow({0, 2});
  ASSERT_TRUE(Interaction::tap(cell));
  EXPECT_THAT(rows->selected, ::testing::ElementsAre(IndexPath{0, 2}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
  EXPECT_TRUE(cell->isSelected());
  table->tapRow({0, 0});  // refused by will-select
  EXPECT_EQ(rows->selected.size(), 1u);
  table->deselectRow({0, 2}, true);
  EXPECT_FALSE(table->indexPathForSelectedRow());
  EXPECT_FALSE(cell->isSelected());
}

TEST_F(TableViewTest, UpdatesAreRecordedAndCountsReread) {
  // The model changes before the update ends and by far more than the one deleted row, so the
  // counts below can come only from asking the data source again.
  rows->sections = {2};
  table->beginUpdates();
  table->deleteRows({{0, 29}}, RowAnimation::Automatic);
  table->endUpdates();
  EXPECT_EQ(table->numberOfSections(), 1);
  EXPECT_EQ(table->numberOfRows(0), 2);
  EXPECT_EQ(table->visibleCells().size(), 2u);
  const auto& log = table->updateLog();
  ASSERT_GE(log.size(), 3u);
  // The delete is expected just before the newest record. The size check above also keeps this
  // unsigned subtraction from wrapping on a short log.
  EXPECT_EQ(log[log.size() - 2].kind, UpdateRecord::Kind::DeleteRows);
  EXPECT_EQ(log[log.size() - 2].animation, RowAnimation::Automatic);
  // Out-of-range rows are neither selected nor scrolled to.
  table->selectRow(IndexPath{0, 5}, false, TableViewScrollPosition::None);
  EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableViewTest, RefreshControlSendsValueChangedWhenPulled) {
  auto refresh = std::make_shared<RefreshControl>();
  table->addSubview(refresh);
  // Adding the control as a plain subview is enough for the table to adopt it.
  EXPECT_EQ(table->refreshControl(), refresh);
  int pulls = 0;
  refresh->addTarget(nullptr, [&](Control&) { ++pulls; }, ControlEvent::ValueChanged);
  refresh->pull();
  refresh->pull();  // already refreshing
  EXPECT_EQ(pulls, 1);
  EXPECT_TRUE(refresh->isRefreshing());
  refresh->endRefreshing();
  EXPECT_FALSE(refresh->isRefreshing());
}

}  // namespace
}  // namespace ui::testing
