#include "metrics/KXTrackingShutdown.h"

#include "metrics/KXTrackingManager.h"
#include "platform/foundation/RunLoop.h"

bool KXTrackingShutdown::finishPendingUploads(double timeoutSeconds) {
  auto manager = KXTrackingManager::shared();
  if (!manager) return true;
  auto& loop = foundation::RunLoop::main();
  // The roll runs on the logger queue, the archive on the logging queue, and each hands work on
  // to the next; two rounds let a roll queued by the first round's work through.
  for (int round = 0; round < 2; ++round) {
    if (auto q = manager->loggerQueue()) q->waitUntilIdle();
    if (auto q = manager->loggingGlobalQueue()) q->waitUntilIdle();
    loop.drain();
  }
  auto uploader = manager->uploader();
  if (!uploader) return true;
  return loop.runUntil([&] { return !uploader->isUploading() && uploader->waitingCount() == 0; }, timeoutSeconds);
}
