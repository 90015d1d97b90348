#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <poll.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"

using foundation::RunLoop;

class RunLoopTest : public ::testing::Test {
 protected:
  // A wait on another thread or on the kernel: what a loaded 2-CPU machine may take for what comes
  // at once on a quiet one. Only a failing test waits it out.
  static constexpr double kThreadWait = 60;
  void SetUp() override {
    RunLoop::main().reset();
    RunLoop::main().useManualClock();
  }
  void TearDown() override { RunLoop::main().reset(); }
};

TEST_F(RunLoopTest, DelayFiresOnlyOnceTheClockHasAdvancedItsDuration) {
  bool fired = false;
  RunLoop::main().postAfter(0.24, [&] { fired = true; });
  RunLoop::main().advance(0.23);
  EXPECT_FALSE(fired);
  RunLoop::main().advance(0.01);
  EXPECT_TRUE(fired);
}

TEST_F(RunLoopTest, DueWorkRunsInDeadlineOrderAndSeesItsOwnTime) {
  auto& loop = RunLoop::main();
  const double start = loop.now();
  std::vector<std::string> order;
  std::vector<double> times;
  loop.postAfter(3.0, [&] { order.push_back("c"); times.push_back(loop.now() - start); });
  loop.postAfter(1.0, [&] {
    order.push_back("a");
    times.push_back(loop.now() - start);
    // Scheduled from inside due work, still inside the advanced span.
    loop.postAfter(0.5, [&] { order.push_back("a2"); times.push_back(loop.now() - start); });
  });
  loop.postAfter(2.0, [&] { order.push_back("b"); times.push_back(loop.now() - start); });
  loop.advance(5.0);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a2", "b", "c"}));
  EXPECT_EQ(times, (std::vector<double>{1.0, 1.5, 2.0, 3.0}));
  EXPECT_DOUBLE_EQ(loop.now() - start, 5.0);
}

TEST_F(RunLoopTest, PostRunsAfterTheCurrentPassNeverInsideTheCall) {
  std::vector<int> order;
  RunLoop::main().post([&] {
    order.push_back(1);
    RunLoop::main().post([&] { order.push_back(3); });
    order.push_back(2);
  });
  EXPECT_TRUE(order.empty());
  RunLoop::main().drain();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(RunLoopTest, CancelledWorkAndInvalidatedTimersDoNotRun) {
  int fired = 0;
  auto handle = RunLoop::main().postAfter(1.0, [&] { ++fired; });
  handle.cancel();
  int ticks = 0;
  auto timer = RunLoop::main().scheduleTimer(0.5, true, [&](foundation::Timer&) { ++ticks; });
  RunLoop::main().advance(1.6);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(ticks, 3);
  timer->invalidate();
  RunLoop::main().advance(2.0);
  EXPECT_EQ(ticks, 3);
}

// The loop sleeps until the next deadline: work that was cancelled, or a timer that was
// invalidated, must not leave one behind (an idle application would wake for nothing).
TEST_F(RunLoopTest, CancelledWorkAndInvalidatedTimersLeaveNoDeadline) {
  auto& loop = RunLoop::main();
  const double start = loop.now();
  auto handle = loop.postAfter(1.0, [] {});
  auto repeating = loop.scheduleTimer(0.5, true, [](foundation::Timer&) {});
  auto once = loop.scheduleTimer(2.0, false, [](foundation::Timer&) {});
  auto kept = loop.postAfter(7.0, [] {});
  handle.cancel();
  repeating->invalidate();
  ASSERT_TRUE(loop.nextDeadline());
  EXPECT_DOUBLE_EQ(*loop.nextDeadline() - start, 2.0);
  once->invalidate();
  ASSERT_TRUE(loop.nextDeadline());
  EXPECT_DOUBLE_EQ(*loop.nextDeadline() - start, 7.0);
  kept.cancel();
  EXPECT_FALSE(loop.nextDeadline());
  EXPECT_FALSE(loop.secondsUntilNextDeadline());
  EXPECT_EQ(loop.pendingDelayedCount(), 0u);
}

TEST_F(RunLoopTest, WorkFromABackgroundQueueRunsOnTheMainLoop) {
  foundation::SerialQueue queue("test.queue");
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> done{false};
  queue.async([&] {
    EXPECT_TRUE(queue.isCurrent());
    EXPECT_FALSE(RunLoop::main().isMainThread());
    RunLoop::main().post([&] {
      ranOnMain = RunLoop::main().isMainThread();
      done = true;
    });
  });
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, kThreadWait));
  EXPECT_TRUE(ranOnMain);
}

TEST_F(RunLoopTest, DispatchGroupNotifiesOnMainWhenBalanced) {
  auto group = foundation::DispatchGroup::create();
  bool notified = false;
  group->enter();
  group->enter();
  group->notify([&] { notified = true; });
  group->leave();
  RunLoop::main().drain();
  EXPECT_FALSE(notified);
  group->leave();
  group->leave();  // unbalanced: ignored
  RunLoop::main().drain();
  EXPECT_TRUE(notified);
  EXPECT_EQ(group->count(), 0);
}

TEST_F(RunLoopTest, DefaultModeTimersWaitWhileTrackingAndCommonWorkDoesNot) {
  auto& loop = RunLoop::main();
  int ticks = 0;
  bool common = false;
  auto timer = loop.scheduleTimer(1.0, true, [&](foundation::Timer&) { ++ticks; });
  loop.postAfter(1.5, [&] { common = true; });
  loop.setMode(foundation::RunLoopMode::Tracking);
  loop.advance(2.0);
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(common);
  // The timer was due while tracking: it fires once the scroll ends, then keeps its rhythm.
  loop.setMode(foundation::RunLoopMode::Default);
  loop.drain();
  EXPECT_EQ(ticks, 1);
  loop.advance(1.0);
  EXPECT_EQ(ticks, 2);
  timer->invalidate();
}

TEST_F(RunLoopTest, NextDeadlineIgnoresWorkThatCannotRunInTheCurrentMode) {
  auto& loop = RunLoop::main();
  const double start = loop.now();
  loop.postAfter(2.0, [] {}, foundation::kDefaultModeOnly);
  loop.postAfter(5.0, [] {});
  ASSERT_TRUE(loop.nextDeadline());
  EXPECT_DOUBLE_EQ(*loop.nextDeadline() - start, 2.0);
  loop.setMode(foundation::RunLoopMode::Tracking);
  EXPECT_DOUBLE_EQ(*loop.nextDeadline() - start, 5.0);
}

TEST_F(RunLoopTest, EventSourceCallsBackWhenItsDescriptorIsReadyAndNotAfterRemoval) {
  auto& loop = RunLoop::main();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int calls = 0;
  auto id = loop.addEventSource(fds[0], POLLIN, [&](short revents) {
    EXPECT_TRUE(revents & POLLIN);
    char c;
    ASSERT_EQ(::read(fds[0], &c, 1), 1);
    ++calls;
  });
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  EXPECT_TRUE(loop.runUntil([&] { return calls == 1; }, kThreadWait));
  loop.removeEventSource(id);
  ASSERT_EQ(::write(fds[1], "y", 1), 1);
  loop.runOnce(0.01);
  EXPECT_EQ(calls, 1);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(RunLoopTest, PostFromAnotherThreadEndsTheWaitAndCallsTheWakeHook) {
  auto& loop = RunLoop::main();
  loop.useSystemClock();
  std::atomic<int> hooks{0};
  loop.setWakeHook([&] { ++hooks; });
  bool ran = false;
  std::thread poster([&] { loop.post([&] { ran = true; }); });
  poster.join();
  // A long wait that only the posted work can end early.
  const auto before = loop.monotonicMillis();
  loop.runOnce(4 * kThreadWait);
  EXPECT_TRUE(ran);
  EXPECT_LT(loop.monotonicMillis() - before, kThreadWait * 1000);
  EXPECT_GE(hooks.load(), 1);
  loop.setWakeHook(nullptr);
}

// A demo at a fixed date: the system clock reads the given start and runs on from there, and a
// delay is still measured in real seconds (not against the day the machine has).
TEST_F(RunLoopTest, TheSystemClockStartedAtAFixedDateRunsOnFromIt) {
  auto& loop = RunLoop::main();
  loop.useSystemClock();
  // A year ahead: a wait measured against the machine's own clock would last that year.
  const double start = loop.now() + 400 * 86400.0;
  loop.startSystemClockAt(start);
  EXPECT_NEAR(loop.now(), start, 1.0);
  bool fired = false;
  loop.postAfter(0.05, [&] { fired = true; });
  const auto before = loop.monotonicMillis();
  EXPECT_TRUE(loop.runUntil([&] { return fired; }, kThreadWait));
  EXPECT_LT(loop.monotonicMillis() - before, kThreadWait * 1000);
  EXPECT_GE(loop.now(), start);
  EXPECT_LT(loop.now(), start + kThreadWait);
  // A reset gives the machine's clock back.
  loop.reset();
  EXPECT_GT(std::abs(loop.now() - start), 60.0);
}

// The wall clock steps (an NTP correction, a resume as the wall sees it): dates move, but no
// delayed work, timer or deadline does; each still ends after its own seconds of uptime.
TEST_F(RunLoopTest, AWallClockStepMovesNoDelayedWorkTimerOrDeadline) {
  for (const double step : {-86400.0, -60.0, 60.0, 86400.0}) {
    RunLoop::main().reset();
    auto& loop = RunLoop::main();
    loop.useManualClock();
    const double wallStart = loop.now();
    const double upStart = loop.uptime();
    bool fired = false;
    loop.postAfter(90.0, [&] { fired = true; });
    int ticks = 0;
    auto timer = loop.scheduleTimer(30.0, true, [&](foundation::Timer&) { ++ticks; });
    loop.advance(10.0);

    loop.stepWallClock(step);
    loop.drain();
    EXPECT_DOUBLE_EQ(loop.now() - wallStart, 10.0 + step) << step;
    EXPECT_DOUBLE_EQ(loop.uptime() - upStart, 10.0) << step;
    EXPECT_DOUBLE_EQ(loop.now() - loop.uptime(), step) << step;
    ASSERT_TRUE(loop.nextDeadline()) << step;
    EXPECT_DOUBLE_EQ(*loop.nextDeadline() - upStart, 30.0) << step;
    EXPECT_FALSE(loop.secondsUntilNextDeadline()) << "nothing is due by the step: " << step;
    EXPECT_EQ(ticks, 0) << step;

    loop.advance(79.9);
    EXPECT_FALSE(fired) << step;
    EXPECT_EQ(ticks, 2) << step;
    loop.advance(0.1);
    EXPECT_TRUE(fired) << step;
    EXPECT_EQ(ticks, 3) << step;
    // The dates go on from where the step put them.
    EXPECT_DOUBLE_EQ(loop.now() - wallStart, 90.0 + step) << step;
    EXPECT_EQ(loop.monotonicMillis() - static_cast<std::int64_t>(upStart * 1000), 90000) << step;
    timer->invalidate();
  }
}

// The machine sleeps and wakes: the wall clock and the sleep-counting clock go on by the sleep,
// the monotonic clock and what is scheduled on it do not, and nothing runs at the wake.
TEST_F(RunLoopTest, ASleepMovesTheWallAndTheSleepCountingClocksOnly) {
  auto& loop = RunLoop::main();
  const double wallStart = loop.now();
  const double upStart = loop.uptime();
  const double countedStart = loop.uptimeCountingSleep();
  // As on a machine that slept since it booted: a reading of one taken for the other's is seen.
  EXPECT_DOUBLE_EQ(countedStart - upStart, RunLoop::kManualSleptSinceBoot);
  bool fired = false;
  loop.postAfter(30.0, [&] { fired = true; });
  loop.advance(10.0);
  for (const double slept : {400.0, 36000.0}) loop.machineSleeps(slept);
  loop.drain();
  EXPECT_FALSE(fired);
  EXPECT_DOUBLE_EQ(loop.uptime() - upStart, 10.0);
  EXPECT_DOUBLE_EQ(loop.uptimeCountingSleep() - countedStart, 36410.0);
  EXPECT_DOUBLE_EQ(loop.now() - wallStart, 36410.0);
  loop.advance(20.0);
  EXPECT_TRUE(fired);
  EXPECT_DOUBLE_EQ(loop.uptimeCountingSleep() - countedStart, 36430.0);

  // The machine's own: it runs on with the monotonic clock while the machine is awake.
  loop.useSystemClock();
  const double counted = loop.uptimeCountingSleep();
  const double up = loop.uptime();
  bool later = false;
  loop.postAfter(0.05, [&] { later = true; });
  ASSERT_TRUE(loop.runUntil([&] { return later; }, kThreadWait));
  EXPECT_GE(loop.uptimeCountingSleep() - counted, 0.04);
  EXPECT_NEAR(loop.uptimeCountingSleep() - counted, loop.uptime() - up, 1.0);
}

// A pass whose work takes a while: every clock goes on, nothing runs inside it, and what fell due
// meanwhile runs on the next pass, in deadline order.
TEST_F(RunLoopTest, ALongPassMovesEveryClockAndRunsNothingInsideIt) {
  auto& loop = RunLoop::main();
  const double wallStart = loop.now();
  const double upStart = loop.uptime();
  const double countedStart = loop.uptimeCountingSleep();
  std::vector<int> ran;
  loop.postAfter(2.0, [&] { ran.push_back(2); });
  loop.postAfter(1.0, [&] { ran.push_back(1); });
  loop.post([&] { ran.push_back(0); });
  loop.passTakes(3.0);
  EXPECT_TRUE(ran.empty());
  EXPECT_DOUBLE_EQ(loop.uptime() - upStart, 3.0);
  EXPECT_DOUBLE_EQ(loop.uptimeCountingSleep() - countedStart, 3.0);
  EXPECT_DOUBLE_EQ(loop.now() - wallStart, 3.0);
  loop.drain();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

// Switching between the machine's clock and the manual one, or starting the machine's clock at
// another date, keeps what is scheduled at the seconds it had left.
TEST_F(RunLoopTest, ChangingClocksKeepsTheSecondsLeftOfWhatIsScheduled) {
  auto& loop = RunLoop::main();

  // Scheduled on the machine's clock, then driven by hand (a year away from the machine's date).
  loop.reset();
  bool fired = false;
  loop.postAfter(5.0, [&] { fired = true; });
  loop.useManualClock();
  loop.advance(4.9);
  EXPECT_FALSE(fired);
  loop.advance(0.1);
  EXPECT_TRUE(fired);

  // Scheduled by hand, then on the machine's clock: an hour left, not due at once.
  loop.reset();
  loop.useManualClock();
  loop.postAfter(3600.0, [] {});
  loop.useSystemClock();
  ASSERT_TRUE(loop.secondsUntilNextDeadline());
  EXPECT_NEAR(*loop.secondsUntilNextDeadline(), 3600.0, 5.0);

  // The machine's clock started at another date, either way: the wait is unchanged.
  for (const double shift : {-400 * 86400.0, 400 * 86400.0}) {
    loop.reset();
    loop.postAfter(10.0, [] {});
    loop.startSystemClockAt(loop.now() + shift);
    ASSERT_TRUE(loop.secondsUntilNextDeadline()) << shift;
    EXPECT_NEAR(*loop.secondsUntilNextDeadline(), 10.0, 5.0) << shift;
  }
}
