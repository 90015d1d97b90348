/*
 * Stalls the calling thread on a semaphore that a block on the global queue releases at a
 * deadline; the repeating form does so on the main loop and schedules itself anew.
 */
#include "Source/shell/KVMainThreadBlocker.h"

#include <chrono>
#include <memory>
#include <semaphore>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"

void KVMainThreadBlocker::lowCostSemaphoreWait(int seconds) {
  // Shared with the block, since release() may still be running there when acquire() returns here.
  auto semaphore = std::make_shared<std::counting_semaphore<>>(0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 0);
  foundation::GlobalQueue::shared().async([semaphore, deadline] {
    std::this_thread::sleep_until(deadline);
    semaphore->release();
  });
  foundation::Log::info("DELAYING...");
  semaphore->acquire();
  foundation::Log::info("END of delay\n\n");
}

void KVMainThreadBlocker::repeatedlyBlockTheMainThread() {
  foundation::RunLoop::main().post([] {
    lowCostSemaphoreWait(3);
    foundation::RunLoop::main().postAfter(3.0, [] { repeatedlyBlockTheMainThread(); });
  });
}
