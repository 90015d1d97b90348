// What the back end's clock can read now, from the answers heard: reckoned on the clock that counts
// the machine's sleep, which on a machine that slept since it booted reads apart from the monotonic
// one; requests are ordered on the monotonic one.
#include <gtest/gtest.h>

#include <string>

#include "Source/backend/KVBackEndClock.h"
#include "platform/foundation/RunLoop.h"

namespace {

const std::string kBase = "https://backend.example/";

class BackEndClockTest : public testing::Test {
 protected:
  void SetUp() override {
    foundation::RunLoop::main().useManualClock();
    KVBackEndClock::reset();
  }
  void TearDown() override {
    KVBackEndClock::reset();
    foundation::RunLoop::main().useSystemClock();
  }
};

// An answer dated 1000 to a request that left 2 s before it came: 10 s later (a 400 s sleep
// among them) the back end's clock reads from 1000 + 10 + 400 (its Date was written before it
// left) to 1000 + 1 + 2 + 10 + 400 (the Date's second, the time since the request left).
TEST_F(BackEndClockTest, ItsTimeNowCountsTheSleepSinceTheAnswerAndItsRequest) {
  auto& loop = foundation::RunLoop::main();
  EXPECT_FALSE(KVBackEndClock::latestNow(kBase));
  EXPECT_FALSE(KVBackEndClock::earliestNow(kBase));
  const auto left = KVBackEndClock::Moment::now();
  loop.advance(2);
  KVBackEndClock::heard(kBase, 1000, left);
  EXPECT_DOUBLE_EQ(*KVBackEndClock::latestNow(kBase), 1003);
  EXPECT_DOUBLE_EQ(*KVBackEndClock::earliestNow(kBase), 1000);
  loop.advance(4);
  loop.machineSleeps(400);
  loop.advance(6);
  EXPECT_DOUBLE_EQ(*KVBackEndClock::latestNow(kBase), 1413);
  EXPECT_DOUBLE_EQ(*KVBackEndClock::earliestNow(kBase), 1410);
  EXPECT_FALSE(KVBackEndClock::latestNow("https://other.example/")) << "another back end's";

  // Ordered on the monotonic clock: the answer to a request that left since a moment, not before it.
  EXPECT_DOUBLE_EQ(*KVBackEndClock::dateOfRequestSentSince(kBase, left.uptime), 1000);
  EXPECT_FALSE(KVBackEndClock::dateOfRequestSentSince(kBase, left.uptime + 1));
}

}  // namespace
