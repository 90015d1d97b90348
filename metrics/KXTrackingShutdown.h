#pragma once

// Before the process ends (the desktop window closed): lets the record file that going to the
// background rolled reach the upload, and waits for the uploads to finish, so that no record is
// lost. Main thread; runs the main run loop while it waits.
class KXTrackingShutdown {
 public:
  // True when every roll and upload finished within the time.
  static bool finishPendingUploads(double timeoutSeconds);
};
