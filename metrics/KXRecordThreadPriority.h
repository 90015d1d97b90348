#pragma once

// The tracking library's own threads (record writer, logging queue, upload) give way to the
// application's: woken with work, they do not preempt the thread that handed it over (the main
// thread, mid-request), and on a busy machine they take a smaller share.
class KXRecordThreadPriority {
 public:
  // How much lower they run than the process's main thread (added to its nice value).
  static constexpr int kNice = 5;

  // Makes the calling thread a batch thread `kNice` below the main thread. Both only lower the
  // thread's claim, which needs no privilege; a refusal leaves the thread as it was, and a thread
  // already lower stays so.
  static void lowerCurrentThread();
};
