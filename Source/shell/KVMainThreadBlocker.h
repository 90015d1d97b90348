#pragma once

// A diagnostic aid that stalls a thread, or the main thread again and again. Nothing in the
// application calls it.
class KVMainThreadBlocker {
 public:
  // Blocks the calling thread for `seconds` (wall clock) on a semaphore that a global queue
  // releases; logs "DELAYING..." before and "END of delay\n\n" after.
  static void lowCostSemaphoreWait(int seconds);
  // On the main queue: blocks it for 3 s, then again 3 s (run loop clock) after each block
  // ends, without end.
  static void repeatedlyBlockTheMainThread();
};
