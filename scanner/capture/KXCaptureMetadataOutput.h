#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Queues.h"
#include "scanner/capture/KXMetadataObject.h"
#include "scanner/capture/KXVideoFrame.h"

class KXCaptureMetadataOutput;

class KXCaptureMetadataOutputObjectsDelegate {
 public:
  virtual ~KXCaptureMetadataOutputObjectsDelegate() = default;
  // On the delegate's queue, for a frame in which something was found.
  virtual void captureOutput(KXCaptureMetadataOutput& output, const std::vector<KXMetadataObject>& objects) = 0;
};

// Finds codes in a session's frames and hands them to its delegate on the delegate's serial
// queue. The capture thread waits for the delegate, so a slow delegate slows the frames down
// instead of piling them up.
class KXCaptureMetadataOutput {
 public:
  void setMetadataObjectsDelegate(std::weak_ptr<KXCaptureMetadataOutputObjectsDelegate> delegate,
                                  std::shared_ptr<foundation::SerialQueue> queue);
  // What can be found: every type the decoder knows, once the output is in a session.
  std::vector<std::string> availableMetadataObjectTypes() const;
  // What is looked for; types that are not available are dropped. Nothing until set.
  void setMetadataObjectTypes(const std::vector<std::string>& types);
  std::vector<std::string> metadataObjectTypes() const;

  // The capture thread's: decodes the frame and calls the delegate (and waits for it).
  void processFrame(const KXVideoFrame& frame);
  void setAttached(bool attached);
  // Frames looked at (tests).
  int framesProcessed() const;

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<KXCaptureMetadataOutputObjectsDelegate> delegate_;
  std::shared_ptr<foundation::SerialQueue> queue_;
  std::vector<std::string> types_;
  bool attached_ = false;
  int frames_ = 0;
};
