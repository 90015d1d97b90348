#pragma once

#include <memory>

#include "platform/foundation/Result.h"
#include "scanner/capture/KXCaptureDevice.h"

// A device opened as a capture session's input.
class KXCaptureDeviceInput {
 public:
  // An error text when the device cannot be opened.
  static foundation::Result<std::shared_ptr<KXCaptureDeviceInput>> deviceInputWithDevice(
      const std::shared_ptr<KXCaptureDevice>& device);

  KXCaptureDeviceInput(std::shared_ptr<KXCaptureDevice> device, std::unique_ptr<KXFrameSource> source)
      : device_(std::move(device)), source_(std::move(source)) {}
  const std::shared_ptr<KXCaptureDevice>& device() const { return device_; }
  // The capture thread's alone once the input is in a session.
  KXFrameSource& source() { return *source_; }

 private:
  std::shared_ptr<KXCaptureDevice> device_;
  std::unique_ptr<KXFrameSource> source_;
};
