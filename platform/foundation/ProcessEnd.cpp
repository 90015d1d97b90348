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
  do {
    UserDefaults::synchronizeAll();
  } while (SerialQueue::waitUntilAllIdle() | GlobalQueue::waitUntilIdleIfStarted());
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
