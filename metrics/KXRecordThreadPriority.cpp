#include "metrics/KXRecordThreadPriority.h"

#include <algorithm>
#include <cerrno>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

void KXRecordThreadPriority::lowerCurrentThread() {
  sched_param parameters{};
  parameters.sched_priority = 0;
  (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters);
  // The process's id names its main thread; a new thread may have been made by another of ours.
  errno = 0;
  const int mainNice = getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
  if (errno != 0) return;
  const auto thread = static_cast<id_t>(::gettid());
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, thread);
  if (errno != 0) return;
  const int target = std::min(19, mainNice + kNice);
  if (target > nice) (void)setpriority(PRIO_PROCESS, thread, target);
}
