/*
 * Checks how view and layer animations behave on a clock the tests move by hand. A test opens an
 * animation block, in which setters give the model its end value at once, then calls advance() and
 * reads what shows through Animator's presentation(). Completions are observed through captured
 * locals, so each test moves the clock or drains the main run loop before expecting one. The
 * Animator, the Application and the main run loop are shared by all the tests, so recording and
 * other settings are state that has to be set up per test.
 */
#include <gmock/gmock.h>

#include <vector>

#include "platform/ui/Animator.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

class AnimationTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Recording is off after an Application reset, so the tests that read records() need it
    // switched on here.
    Animator::shared().setRecording(true);
  }
};

TEST_F(AnimationTest, CompletionRunsOnlyAfterDelayAndDurationWithEndStateAtOnce) {
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  // Empty means the completion has not run, which a plain bool could not tell apart from a run
  // that reported false.
  std::optional<bool> finished;
  View::animate(0.3, 0.1, AnimationOption::CurveEaseOut, [&] {
    view->setAlpha(0.5);
    view->setFrame({5, 5, 20, 20});
  }, [&](bool f) { finished = f; });
  EXPECT_DOUBLE_EQ(view->alpha(), 0.5);
  EXPECT_EQ(view->frame(), (Rect{5, 5, 20, 20}));
  // Delay and duration add up: 0.1 + 0.3 = 0.4 s. At 0.39 the completion must still be waiting,
  // and the next 0.01 brings it.
  advance(0.39);
  EXPECT_FALSE(finished);
  advance(0.01);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(*finished);
  const auto& records = Animator::shared().records();
  // One record per property changed, in the order the block called the setters; both carry the
  // timing of the block.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].property, "alpha");
  EXPECT_EQ(records[1].property, "frame");
  EXPECT_DOUBLE_EQ(records[0].duration, 0.3);
  EXPECT_DOUBLE_EQ(records[0].delay, 0.1);
  EXPECT_EQ(records[0].options, AnimationOption::CurveEaseOut);
}

TEST_F(AnimationTest, ZeroDurationCompletesOnTheNextTurnNotInsideTheCall) {
  bool done = false;
  View::animate(0, [] {}, [&](bool) { done = true; });
  EXPECT_FALSE(done);
  // Even with nothing to wait for, the completion goes through the run loop, so callers can rely
  // on animate() returning before it runs.
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(done);
}

TEST_F(AnimationTest, RemovingAnimationsAndTestSettingsReportNotFinished) {
  auto view = std::make_shared<View>();
  std::vector<bool> results;
  View::animate(1.0, [&] { view->setAlpha(0); }, [&](bool f) { results.push_back(f); });
  // Removal ends the animation early. Its completion arrives on the next drain with false, without
  // the clock moving.
  view->layer()->removeAllAnimations();
  foundation::RunLoop::main().drain();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0]);
  // Goes past the original 1 s end: the completion already delivered must not run a second time.
  advance(2);
  EXPECT_EQ(results.size(), 1u);

  // From here completions report false even when the animation runs its full time, as the 0.24 s
  // spring below does.
  Animator::shared().setCompletionsFinish(false);
  View::animateWithSpring(0.24, 0, 0.65, 0, 1, [&] { view->setAlpha(1); }, [&](bool f) { results.push_back(f); });
  advance(0.24);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(results[1]);
  EXPECT_EQ(Animator::shared().records().back().kind, AnimationRecord::Kind::Spring);
  EXPECT_DOUBLE_EQ(Animator::shared().records().back().damping, 0.65);
}

TEST_F(AnimationTest, PerformWithoutAnimationRecordsNothing) {
  auto view = std::make_shared<View>();
  // The inner block switches animation off for its own setters although it sits inside animate():
  // the value lands, but no record is made.
  View::animate(0.5, [&] { View::performWithoutAnimation([&] { view->setAlpha(0.2); }); });
  EXPECT_TRUE(Animator::shared().records().empty());
  EXPECT_DOUBLE_EQ(view->alpha(), 0.2);
}

TEST_F(AnimationTest, KeyedLayerAnimationsRunOnTheClockOrUntilRemoved) {
  auto layer = std::make_shared<Layer>();
  auto blink = LayerAnimation::basic("opacity", 1, 0, 0.5);
  blink.autoreverses = true;
  // One pass takes 0.5 s, autoreversing makes it 1 s there and back, and two repeats make 2 s. The
  // key must therefore still be present at 1.99 and gone at 2.
  blink.repeatCount = 2;
  std::optional<bool> stopped;
  blink.didStop = [&](bool f) { stopped = f; };
  layer->addAnimation(blink, "opacity");
  EXPECT_TRUE(layer->animationForKey("opacity"));
  advance(1.99);
  EXPECT_TRUE(layer->animationForKey("opacity"));
  advance(0.01);
  EXPECT_FALSE(layer->animationForKey("opacity"));
  EXPECT_EQ(stopped, true);

  auto spin = LayerAnimation::basic("transform.rotation.z", 0, 6.28e12, 3e12);
  spin.removedOnCompletion = false;
  layer->addAnimation(spin, "rotationAnimation");
  // A million seconds is a tiny part of the 3e12 s duration, so the spin is still running and its
  // key stays listed until it is removed by hand.
  advance(1e6);
  EXPECT_THAT(layer->animationKeys(), ::testing::ElementsAre("rotationAnimation"));
  layer->removeAnimation("rotationAnimation");
  EXPECT_TRUE(layer->animationKeys().empty());
}

TEST_F(AnimationTest, TransitionFromViewSwapsViewsInOneStep) {
  auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
  auto a = std::make_shared<View>();
  auto b = std::make_shared<View>();
  parent->addSubview(a);
  bool done = false;
  View::transitionFromView(a, b, 0.5, AnimationOption::TransitionFlipFromRight, [&](bool) { done = true; });
  // The swap in the parent happens inside the call, before any time passes; only the completion
  // waits for the 0.5 s.
  EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{b}));
  advance(0.5);
  EXPECT_TRUE(done);
}


// A long-running application animates for ever: nothing may pile up unless a test asks.
TEST(AnimationRecording, NothingIsRecordedUnlessATestAsks) {
  // This test does not use the fixture, which would turn recording on, so it prepares the run
  // loop, manual clock and Application itself.
  foundation::RunLoop::main().reset();
  foundation::RunLoop::main().useManualClock();
  Application::shared().reset();
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  for (int i = 0; i < 50; ++i) {
    // Alpha starts at 1 and goes 0, 1, 0, and so on, so every round is a real change that would
    // leave a record if recording were on.
    View::animate(0.1, [&] { view->setAlpha(i % 2); });
    view->layer()->addAnimation(LayerAnimation::basic("opacity", 0, 1, 0.1), "fade");
  }
  EXPECT_TRUE(Animator::shared().records().empty());
  EXPECT_TRUE(view->layer()->animationLog().empty());
  Animator::shared().setRecording(true);
  View::animate(0.1, [&] { view->setAlpha(0.5); });
  EXPECT_EQ(Animator::shared().records().size(), 1u);
  Application::shared().reset();
  EXPECT_FALSE(Animator::shared().isRecording());
  foundation::RunLoop::main().reset();
}

TEST_F(AnimationTest, PresentationMovesFromStartToEndOnTheClock) {
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  View::animate(1.0, 0, AnimationOption::CurveLinear, [&] {
    view->setFrame({100, 0, 10, 10});
    view->setAlpha(0);
  });
  EXPECT_EQ(view->frame(), (Rect{100, 0, 10, 10})) << "the model takes the end value at once";
  auto& animator = Animator::shared();
  // The centre is x plus half the width, so it runs from 5 to 105. A quarter of the way shows 5 +
  // 25 = 30, three quarters 5 + 75 = 80.
  EXPECT_DOUBLE_EQ(animator.presentation(*view).center.x, 5);
  EXPECT_TRUE(animator.hasRunningInterpolations());
  advance(0.25);
  EXPECT_NEAR(animator.presentation(*view).center.x, 30, 1e-9);
  EXPECT_NEAR(animator.presentation(*view).alpha, 0.75, 1e-9);
  advance(0.5);
  EXPECT_NEAR(animator.presentation(*view).center.x, 80, 1e-9);
  advance(0.25);
  EXPECT_DOUBLE_EQ(animator.presentation(*view).center.x, 105);
  EXPECT_FALSE(animator.hasRunningInterpolations());
}

// What a view shows while it moves follows the monotonic clock: a step of the wall clock half way
// neither ends the move nor takes it back.
TEST_F(AnimationTest, AWallClockStepMovesNoAnimation) {
  auto& animator = Animator::shared();
  // Steps of a minute and of a day, both ways, each taken half way through a 1 s move. Every round
  // ends with nothing running, so the next starts afresh.
  for (const double step : {-60.0, 60.0, -86400.0, 86400.0}) {
    SCOPED_TRACE(::testing::Message() << "wall step " << step);
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    View::animate(1.0, 0, AnimationOption::CurveLinear, [&] { view->setFrame({100, 0, 10, 10}); });
    advance(0.5);
    foundation::RunLoop::main().stepWallClock(step);
    EXPECT_NEAR(animator.presentation(*view).center.x, 55, 1e-9);
    EXPECT_TRUE(animator.hasRunningInterpolations());
    advance(0.5);
    EXPECT_DOUBLE_EQ(animator.presentation(*view).center.x, 105);
    EXPECT_FALSE(animator.hasRunningInterpolations());
  }
}

TEST_F(AnimationTest, CurvesDelayAndRemoval) {
  using C = AnimationCurve;
  EXPECT_NEAR(Animator::curveValue(C::EaseInOut, 0.5), 0.5, 1e-6);
  EXPECT_LT(Animator::curveValue(C::EaseIn, 0.5), 0.45);
  EXPECT_GT(Animator::curveValue(C::EaseOut, 0.5), 0.55);
  EXPECT_LT(Animator::curveValue(C::EaseInOut, 0.1), 0.1);
  // An underdamped spring overshoots, then settles on the end value.
  double peak = 0;
  // Samples the spring at 0.01 to 0.99 with damping 0.3 and keeps the highest value; above 1 means
  // it passed its end value.
  for (int i = 1; i < 100; ++i) peak = std::max(peak, Animator::curveValue(C::Spring, i / 100.0, 0.3));
  EXPECT_GT(peak, 1.0);
  EXPECT_NEAR(Animator::curveValue(C::Spring, 0.99, 0.3), 1.0, 0.01);
  // Exact at the end, not merely near, so the last frame matches the model value.
  EXPECT_DOUBLE_EQ(Animator::curveValue(C::Spring, 1.0, 0.3), 1.0);

  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  View::animate(1.0, 0.5, AnimationOption::CurveEaseIn, [&] { view->setAlpha(0); });
  advance(0.4);
  EXPECT_DOUBLE_EQ(Animator::shared().presentation(*view).alpha, 1) << "waits for its delay at the start value";
  // The clock is now at 1.0 s, which is 0.5 s into the move. Ease-in has covered less than half by
  // then, so alpha has fallen from 1 but is still above 0.5.
  advance(0.6);
  const double mid = Animator::shared().presentation(*view).alpha;
  EXPECT_GT(mid, 0.5);
  EXPECT_LT(mid, 1);
  view->layer()->removeAllAnimations();
  EXPECT_DOUBLE_EQ(Animator::shared().presentation(*view).alpha, 0) << "removed: the model value shows";
}

TEST_F(AnimationTest, ANewAnimationStartsWhereTheRunningOneIs) {
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  View::animate(1.0, 0, AnimationOption::CurveLinear, [&] { view->setCenter({105, 5}); });
  advance(0.5);
  View::animate(1.0, 0, AnimationOption::CurveLinear, [&] { view->setCenter({5, 5}); });
  // The second move starts from the 55 on show, not from the model's 105, so nothing jumps. Half
  // way from 55 to 5 is then 30.
  EXPECT_NEAR(Animator::shared().presentation(*view).center.x, 55, 1e-9);
  advance(0.5);
  EXPECT_NEAR(Animator::shared().presentation(*view).center.x, 30, 1e-9);
}

// A block that moves many views (a month of day cells) keeps each view's interpolations apart:
// each view shows its own move, a view touched twice starts where it was before the block, a
// view's cancellation leaves the others running, and nothing stays kept once all are done.
TEST_F(AnimationTest, ManyViewsInOneBlockEachShowTheirOwnMoveAndAreForgottenWhenDone) {
  auto& animator = Animator::shared();
  std::vector<std::shared_ptr<View>> views;
  for (int i = 0; i < 3000; ++i) views.push_back(std::make_shared<View>(Rect(0, i, 10, 10)));
  int done = 0;
  View::animate(
      1.0, 0, AnimationOption::CurveLinear,
      [&] {
        for (std::size_t i = 0; i < views.size(); ++i) {
          views[i]->setFrame({static_cast<double>(i), static_cast<double>(i), 10, 10});
          // Even views animate two properties and odd ones just the frame. View 0's frame does not
          // change, but its alpha does, so it counts as animated too.
          if (i % 2 == 0) views[i]->setAlpha(0);
        }
        // Touched again in the same block: it still starts from where it showed before.
        views[7]->setFrame({700, 7, 10, 10});
      },
      [&](bool) { ++done; });
  auto other = std::make_shared<View>(Rect(0, 0, 10, 10));
  bool otherFinished = false;
  View::animate(1.0, 0, AnimationOption::CurveLinear, [&] { other->setCenter({105, 5}); },
                [&](bool finished) { otherFinished = finished; });
  // Counts views, not interpolations: 3000 from the block and one more, though half of them
  // animate two properties.
  EXPECT_EQ(animator.animatedViewCount(), 3001u);
  advance(0.5);
  // The odd stride alternates even and odd indexes, so views with and without an alpha change are
  // both sampled; it also passes over view 7, whose target differs.
  for (std::size_t i = 0; i < views.size(); i += 499) {
    const auto shown = animator.presentation(*views[i]);
    EXPECT_NEAR(shown.center.x, 5 + i / 2.0, 1e-9) << i;
    EXPECT_NEAR(shown.alpha, i % 2 == 0 ? 0.5 : 1.0, 1e-9) << i;
  }
  // From centre 5 to 705, half way is 355. Starting from the block's first frame for this view,
  // centre 12, would give 358.5.
  EXPECT_NEAR(animator.presentation(*views[7]).center.x, 5 + 350, 1e-9);
  EXPECT_NEAR(animator.presentation(*other).center.x, 55, 1e-9);

  other->layer()->removeAllAnimations();
  EXPECT_DOUBLE_EQ(animator.presentation(*other).center.x, 105) << "cancelled: the model value shows";
  EXPECT_NEAR(animator.presentation(*views[1000]).center.x, 505, 1e-9) << "the others still move";
  // Moves no time, so the other views stay half way and the next 0.5 s ends them exactly.
  advance(0);
  EXPECT_FALSE(otherFinished);
  advance(0.5);
  // The block has one completion for all its views, not one per view or property.
  EXPECT_EQ(done, 1);
  EXPECT_EQ(animator.animatedViewCount(), 0u);
  EXPECT_EQ(animator.pendingCount(), 0u);
  EXPECT_FALSE(animator.hasRunningInterpolations());
}

}  // namespace
}  // namespace ui::testing
