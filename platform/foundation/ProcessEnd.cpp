#include "platform/foundation/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/foundation/Queues.h"
#include "platform/foundation/UserDefaults.h"

namespace foundation {

void endProcess(int status) {
  // Queued work may hand work on to another queue or change a setting: until a round finds
  // nothing left.
  for (bool waited = true; waited;) {
    UserDefaults::synchronizeAll();
    const bool serial = SerialQueue::waitUntilAllIdle();
    const bool pool = GlobalQueue::waitUntilIdleIfStarted();
    waited = serial || pool;
  }
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  std::exit(status);
#else
  std::_Exit(status);
#endif
}

}  // namespace foundation
