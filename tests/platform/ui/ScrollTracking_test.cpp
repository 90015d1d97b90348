/*
 * Checks how scrolling drives the main run loop's mode: a drag or a deceleration holds it in
 * Tracking, where default-mode timers wait, and it returns to Default once scrolling has stopped.
 * The tests start, move and end drags, mostly through Interaction, and let time pass with advance.
 * The fixture's repeating ticker is the probe: its count grows while the loop is in Default and
 * stands still during Tracking.
 */
#include <gmock/gmock.h>

#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

using foundation::RunLoop;
using foundation::RunLoopMode;

class ScrollRows : public TableViewDataSource {
 public:
  int numberOfRows(TableView&, int) override { return 100; }
  std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath p) override {
    // Needs the "row" factory registered in SetUp. The text is set on each call because a reused
    // cell still shows its former row.
    auto cell = t.dequeueReusableCell("row", p);
    cell->textLabel()->setText(std::to_string(p.row));
    return cell;
  }
};

class ScrollTrackingTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    screen = std::make_shared<ViewController>();
    window = showWindow(screen);
    table = std::make_shared<TableView>(Rect(0, 0, 320, 440));
    table->registerCell("row", [](const std::string& id) {
      return std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
    });
    table->setPagingEnabled(true);  // a lifted finger with speed moves on to the next page
    screen->view()->addSubview(table);
    table->setDataSource(rows);
    ticker = RunLoop::main().scheduleTimer(0.1, true, [this](foundation::Timer&) { ++ticks; });
  }
  void TearDown() override {
    // The timer repeats on the shared main loop and its callback writes to this fixture, so it
    // must be stopped before the fixture is destroyed.
    ticker->invalidate();
    UiTest::TearDown();
  }
  std::shared_ptr<ViewController> screen;
  std::shared_ptr<Window> window;
  std::shared_ptr<TableView> table;
  std::shared_ptr<ScrollRows> rows = std::make_shared<ScrollRows>();
  std::shared_ptr<foundation::Timer> ticker;
  int ticks = 0;
};

TEST_F(ScrollTrackingTest, DefaultModeTimerWaitsWhileATableIsDraggedAndDecelerates) {
  int commonRuns = 0;
  RunLoop::main().postAfter(0.2, [&] { ++commonRuns; });  // common modes

  ASSERT_TRUE(Interaction::beginDrag(table));
  EXPECT_EQ(RunLoop::main().mode(), RunLoopMode::Tracking);
  advance(0.5);
  EXPECT_TRUE(Interaction::moveDrag({0, -300}));
  EXPECT_EQ(table->contentOffset().y, 300);
  advance(0.5);
  // A full second has passed, ten periods of the ticker, without one tick; the 0.2 s post came due
  // in the first half of it and did run.
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(commonRuns, 1);  // work for every mode is not held back

  ASSERT_TRUE(Interaction::endDrag({0, 1}, 0.3));
  // The finger is up but the content still moves: still tracking.
  EXPECT_FALSE(table->isTracking());
  EXPECT_TRUE(table->isDecelerating());
  EXPECT_EQ(RunLoop::main().mode(), RunLoopMode::Tracking);
  advance(0.1);
  EXPECT_EQ(ticks, 0);

  // Together with the 0.1 s above this makes 0.35 s, just past the 0.3 s deceleration.
  advance(0.25);
  EXPECT_FALSE(table->isDecelerating());
  EXPECT_EQ(RunLoop::main().mode(), RunLoopMode::Default);
  EXPECT_GE(ticks, 1);  // the timer that waited runs once the scroll has come to rest
  const int afterRest = ticks;
  advance(0.5);
  // Half a second holds five periods; asking for four leaves room for a tick that falls on the
  // boundary.
  EXPECT_GE(ticks, afterRest + 4);
}

TEST_F(ScrollTrackingTest, DecelerationEndsAtTheTargetAndTellsTheDelegateOnce) {
  class Recorder : public TableViewDelegate {
   public:
    // The target is passed by reference, so writing to it moves the place where the deceleration
    // ends, whatever the finger's speed.
    void scrollViewWillEndDragging(ScrollView&, Point, Point& target) override { target.y = 440; }
    void scrollViewDidEndDecelerating(ScrollView& s) override {
      ++stops;
      modeAtStop = RunLoop::main().mode();
      offsetAtStop = s.contentOffset().y;
    }
    int stops = 0;
    // Starts as Tracking so that the later check for Default passes only if the callback ran after
    // the loop had left Tracking.
    RunLoopMode modeAtStop = RunLoopMode::Tracking;
    double offsetAtStop = 0;
  };
  auto recorder = std::make_shared<Recorder>();
  // The table is 440 high, so paging could also stop at 440; with it off, that offset shows that
  // the delegate's target was used.
  table->setPagingEnabled(false);
  table->setDelegate(recorder);
  ASSERT_TRUE(Interaction::beginDrag(table));
  Interaction::moveDrag({0, -100});
  Interaction::endDrag({0, 2}, 0.4);
  advance(0.2);
  const double midway = table->contentOffset().y;
  EXPECT_GT(midway, 100);
  EXPECT_LT(midway, 440);
  EXPECT_EQ(recorder->stops, 0);
  advance(0.3);
  EXPECT_EQ(recorder->stops, 1);
  EXPECT_EQ(recorder->offsetAtStop, 440);
  EXPECT_EQ(recorder->modeAtStop, RunLoopMode::Default);
  advance(1);
  EXPECT_EQ(recorder->stops, 1);
}

TEST_F(ScrollTrackingTest, TheLoopLeavesTrackingOnlyWhenEveryScrollHasStopped) {
  auto other = std::make_shared<ScrollView>(Rect(0, 440, 320, 100));
  other->setContentSize({1000, 100});
  screen->view()->addSubview(other);

  ASSERT_TRUE(Interaction::beginDrag(table));
  Interaction::moveDrag({0, -50});
  Interaction::endDrag({0, 1}, 0.5);  // still decelerating
  // Two scrolls overlap here, and the one that stops first must not release the mode for the
  // other. A plain flag cleared by any finished drag would fail the next check.
  other->drag({-100, 0});             // a whole drag that comes to rest at once
  EXPECT_EQ(RunLoop::main().mode(), RunLoopMode::Tracking);
  advance(0.6);
  EXPECT_EQ(RunLoop::main().mode(), RunLoopMode::Default);

  // A drag without movement ends at once; a view that goes away mid-drag lets go of the mode.
  ASSERT_TRUE(Interaction::beginDrag(other));
  EXPECT_TRUE(Interaction::endDrag());
  EXPECT_EQ(RunLoop::main().mode(), RunLoopMode::Default);
  other->beginDragging();
  EXPECT_EQ(RunLoop::main().mode(), RunLoopMode::Tracking);
  other->removeFromSuperview();
  // The mode is checked after both the removal and the drop of the test's own reference, so this
  // does not pin down which of the two releases it.
  other.reset();
  EXPECT_EQ(RunLoop::main().mode(), RunLoopMode::Default);
}

TEST_F(ScrollTrackingTest, ANewDragCatchesADeceleratingScroll) {
  ASSERT_TRUE(Interaction::beginDrag(table));
  Interaction::moveDrag({0, -100});
  Interaction::endDrag({0, 1}, 0.5);
  advance(0.1);
  ASSERT_TRUE(table->isDecelerating());
  ASSERT_TRUE(Interaction::beginDrag(table));
  const double caught = table->contentOffset().y;
  EXPECT_FALSE(table->isDecelerating());
  // Longer than the 0.5 s of the first deceleration, so a leftover animation would have moved the
  // offset by now. The loop has stayed in Tracking since the first drag, which is why the ticker
  // is still at zero.
  advance(1);
  EXPECT_EQ(table->contentOffset().y, caught);  // the old deceleration no longer moves it
  EXPECT_EQ(ticks, 0);
  Interaction::endDrag();
  EXPECT_EQ(RunLoop::main().mode(), RunLoopMode::Default);
}

TEST_F(ScrollTrackingTest, ADisabledScrollViewTakesNoDrag) {
  table->setScrollEnabled(false);
  EXPECT_FALSE(Interaction::beginDrag(table));
  EXPECT_EQ(RunLoop::main().mode(), RunLoopMode::Default);
  EXPECT_FALSE(Interaction::moveDrag({0, -10}));
}

}  // namespace
}  // namespace ui::testing
