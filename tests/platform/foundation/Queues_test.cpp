#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"

using foundation::RunLoop;
using foundation::SerialQueue;

namespace {
// A wait on a queue's thread: what a loaded 2-CPU machine may take for what comes at once on a
// quiet one. Only a failing test waits it out.
constexpr double kQueueThreadWait = 60;
}  // namespace

TEST(SerialQueueTest, RunsInOrderAndKnowsItsOwnThread) {
  SerialQueue queue("test.order");
  std::vector<int> order;
  std::atomic<bool> onQueue{false};
  for (int i = 0; i < 50; ++i) queue.async([&order, i] { order.push_back(i); });
  queue.sync([&] { onQueue = queue.isCurrent(); });
  EXPECT_TRUE(onQueue);
  EXPECT_FALSE(queue.isCurrent());
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(SerialQueueTest, ReleasedFromItsOwnWorkFinishesQueuedWorkSafely) {
  auto queue = std::make_shared<SerialQueue>("test.self-release");
  auto ran = std::make_shared<std::atomic<int>>(0);
  std::atomic<bool> released{false};
  // The last owner is a block running on the queue itself.
  queue->async([keep = queue, ran, &released]() mutable {
    ++*ran;
    keep.reset();
    released = true;
  });
  queue->async([ran] { ++*ran; });
  queue.reset();
  RunLoop::main().reset();
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return released.load() && ran->load() == 2; }, kQueueThreadWait));
}

TEST(SerialQueueTest, DestructionWaitsForQueuedWork) {
  std::atomic<int> ran{0};
  {
    SerialQueue queue("test.drain");
    for (int i = 0; i < 20; ++i) queue.async([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 20);
}
