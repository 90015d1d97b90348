/*
 * Turns video frames into codes and hands them to a delegate on the delegate's queue. For each
 * frame, processFrame copies the settings under the mutex, decodes without it, delivers what was
 * found and then counts the frame. The output has to be attached before types are chosen.
 */
#include "scanner/capture/KXCaptureMetadataOutput.h"

#include <algorithm>

#include "scanner/capture/KXBarcodeDecoder.h"

void KXCaptureMetadataOutput::setMetadataObjectsDelegate(std::weak_ptr<KXCaptureMetadataOutputObjectsDelegate> delegate,
                                                         std::shared_ptr<foundation::SerialQueue> queue) {
  std::lock_guard<std::mutex> lock(mutex_);
  delegate_ = std::move(delegate);
  queue_ = std::move(queue);
}

std::vector<std::string> KXCaptureMetadataOutput::availableMetadataObjectTypes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return attached_ ? KXBarcodeDecoder::availableTypes() : std::vector<std::string>{};
}

void KXCaptureMetadataOutput::setMetadataObjectTypes(const std::vector<std::string>& types) {
  // Read before locking, because this call takes the same non-recursive mutex. While detached the
  // list is empty, so every requested type is dropped.
  const auto available = availableMetadataObjectTypes();
  std::lock_guard<std::mutex> lock(mutex_);
  types_.clear();
  for (const auto& type : types) {
    if (std::find(available.begin(), available.end(), type) != available.end()) types_.push_back(type);
  }
}

std::vector<std::string> KXCaptureMetadataOutput::metadataObjectTypes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return types_;
}

void KXCaptureMetadataOutput::setAttached(bool attached) {
  std::lock_guard<std::mutex> lock(mutex_);
  attached_ = attached;
}

int KXCaptureMetadataOutput::framesProcessed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

void KXCaptureMetadataOutput::processFrame(const KXVideoFrame& frame) {
  std::vector<std::string> types;
  std::shared_ptr<foundation::SerialQueue> queue;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    types = types_;
    queue = queue_;
  }
  std::vector<KXMetadataObject> objects;
  if (!types.empty()) objects = KXBarcodeDecoder::decode(frame, types);
  if (!objects.empty() && queue) {
    // The mutex must be free here, because the block takes it. The block borrows objects by
    // reference, so it has to finish before this function returns.
    queue->sync([this, &objects] {
      std::shared_ptr<KXCaptureMetadataOutputObjectsDelegate> delegate;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Looked up at delivery; the strong reference keeps the delegate alive through the
        // callback.
        delegate = delegate_.lock();
      }
      if (delegate) delegate->captureOutput(*this, objects);
    });
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Frames without codes count too.
  ++frames_;
}
