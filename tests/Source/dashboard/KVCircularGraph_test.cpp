// The ring of a redeemed share: its geometry, what it draws, and its fill growing on the run
// loop's manual clock (and pausing while a scroll tracks a touch).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Source/dashboard/Graph/KVCircularGraph.h"
#include "Source/uikit/UIColorHex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"

namespace {

// The fill and track colours lie far apart, with red at 0 against 0.9, so the tolerance in near()
// cannot mistake one for the other.
const ui::Color kBlue = UIColorHex::colorWithHexString("#007DB5");
const ui::Color kTrack = ui::Color::rgba(0.9, 0.9, 0.9, 1);

// The ring grows by a timer on the main run loop. With the manual clock it moves only when a test
// calls advance(), so the share reached at a given moment can be checked.
class KVCircularGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application::shared().reset();
    foundation::RunLoop::main().useManualClock();
  }
  void TearDown() override { foundation::RunLoop::main().reset(); }

  // The alpha limit makes an undrawn, see-through pixel fail whatever its colour channels hold.
  static bool near(ui::Color a, ui::Color b) {
    return std::abs(a.red - b.red) < 0.05 && std::abs(a.green - b.green) < 0.05 && std::abs(a.blue - b.blue) < 0.05 &&
           a.alpha > 0.9;
  }
  // The colour on the track (radius 48.5 of the phone's ring) at a clock angle: 0 is 12 o'clock,
  // growing clockwise, in degrees.
  static ui::Color trackColorAt(KVCircularGraph& graph, double clockDegrees) {
    auto image = ui::Renderer::render(graph, 1);
    // Cosine and sine start at 3 o'clock, hence the 90 degrees taken off. As y grows downwards,
    // rising angles run clockwise: 0 gives the point (62, 13.5) and 90 gives (110.5, 62).
    const double a = (clockDegrees - 90) * std::numbers::pi / 180;
    // Halfway between the inner radius 35 and the outer 62, away from the smoothed edges. The
    // centre at 62 also ties this helper to rings of that radius.
    const double r = 48.5;
    return image->pixelAt(static_cast<int>(62 + r * std::cos(a)), static_cast<int>(62 + r * std::sin(a)));
  }
};

TEST_F(KVCircularGraphTest, PhoneRingGeometry) {
  auto graph = KVCircularGraph::create({11, 10}, 62, 35, ui::Color::clear(), kBlue, 0.42, 0.42);
  EXPECT_EQ(graph->frame(), ui::Rect(11, 10, 124, 124));
  EXPECT_EQ(graph->radius() - graph->interalRadius(), 27);  // the line width; the track at 48.5
  EXPECT_EQ(graph->backgroundColor(), ui::Color::clear());
  // The fill starts at 6 o'clock, which is π/2: a quarter ends at π and a half at 3π/2. For 0.9
  // the sum is 90 + 324 = 414 degrees, which wraps to 54.
  EXPECT_DOUBLE_EQ(KVCircularGraph::endAngleForPercentage(0.25), std::numbers::pi);
  EXPECT_DOUBLE_EQ(KVCircularGraph::endAngleForPercentage(0.5), 3 * std::numbers::pi / 2);
  EXPECT_NEAR(KVCircularGraph::endAngleForPercentage(0.9), 54 * std::numbers::pi / 180, 1e-12);
}

TEST_F(KVCircularGraphTest, AQuarterGrowsOverTwoSecondsFromTheBottomClockwise) {
  auto graph = KVCircularGraph::create({0, 0}, 62, 35, ui::Color::clear(), kBlue, 0.25, 2.0);
  graph->setInactiveCircleStrokeColor(kTrack);
  // 0.25 over 2 seconds at a hundred ticks a second is 200 steps of 0.00125.
  EXPECT_DOUBLE_EQ(graph->percentageStep(), 0.00125);
  EXPECT_TRUE(graph->hasTimer());
  EXPECT_FALSE(graph->running());
  EXPECT_EQ(graph->currentPercentage(), 0);

  foundation::RunLoop::main().advance(1.0);
  EXPECT_TRUE(graph->running());
  // The tolerance allows about two ticks either way. An eighth of a turn reaches from 180 to 225
  // degrees, so 200 is filled and 260 is not.
  EXPECT_NEAR(graph->currentPercentage(), 0.125, 0.003);
  EXPECT_TRUE(near(trackColorAt(*graph, 200), kBlue)) << "just past 6 o'clock";
  EXPECT_TRUE(near(trackColorAt(*graph, 260), kTrack)) << "not yet at 9 o'clock";

  // A little more than the remaining second, so the last tick is surely past. The value must end
  // exactly on 0.25 and the timer must be gone.
  foundation::RunLoop::main().advance(1.1);
  EXPECT_FALSE(graph->running());
  EXPECT_FALSE(graph->hasTimer());
  EXPECT_DOUBLE_EQ(graph->currentPercentage(), 0.25);
  EXPECT_TRUE(near(trackColorAt(*graph, 260), kBlue)) << "the quarter from 6 to 9 o'clock";
  EXPECT_TRUE(near(trackColorAt(*graph, 100), kTrack));
  EXPECT_TRUE(near(trackColorAt(*graph, 0), kTrack));
}

TEST_F(KVCircularGraphTest, TheFillWaitsWhileAScrollTracksATouch) {
  auto graph = KVCircularGraph::create({0, 0}, 62, 35, ui::Color::clear(), kBlue, 0.5, 1.0);
  foundation::RunLoop::main().advance(0.2);
  const double before = graph->currentPercentage();
  foundation::RunLoop::main().setMode(foundation::RunLoopMode::Tracking);
  foundation::RunLoop::main().advance(0.5);
  // Compared exactly: not a single tick may run in tracking mode.
  EXPECT_EQ(graph->currentPercentage(), before);
  foundation::RunLoop::main().setMode(foundation::RunLoopMode::Default);
  foundation::RunLoop::main().advance(1.0);
  EXPECT_DOUBLE_EQ(graph->currentPercentage(), 0.5);
}

TEST_F(KVCircularGraphTest, FullEmptyAndImmediateRings) {
  auto full = KVCircularGraph::create({0, 0}, 62, 35, ui::Color::clear(), kBlue, 1.0, 1.0);
  full->setInactiveCircleStrokeColor(kTrack);
  foundation::RunLoop::main().advance(1.1);
  EXPECT_DOUBLE_EQ(full->currentPercentage(), 1.0);
  // Start and end of a full ring meet at 180 degrees, so a gap there would show.
  for (double at : {0.0, 90.0, 180.0, 270.0, 350.0}) EXPECT_TRUE(near(trackColorAt(*full, at), kBlue)) << at;

  auto empty = KVCircularGraph::create({0, 0}, 62, 35, ui::Color::clear(), kBlue, 0, 2.0);
  empty->setInactiveCircleStrokeColor(kTrack);
  EXPECT_FALSE(empty->hasTimer());
  foundation::RunLoop::main().advance(3);
  EXPECT_EQ(empty->currentPercentage(), 0);
  EXPECT_FALSE(empty->running());
  for (double at : {0.0, 180.0, 270.0}) EXPECT_TRUE(near(trackColorAt(*empty, at), kTrack)) << at;

  // A duration of 0 sets the final share during creation, without a timer.
  auto atOnce = KVCircularGraph::create({0, 0}, 86, 52, ui::Color::clear(), kBlue, 0.6, 0);
  EXPECT_FALSE(atOnce->hasTimer());
  EXPECT_DOUBLE_EQ(atOnce->currentPercentage(), 0.6);
  EXPECT_FALSE(atOnce->running());
}

}  // namespace
