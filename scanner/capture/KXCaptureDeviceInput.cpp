/*
 * Opens the device before building its input, so a null device or a failed opening yields an error
 * and no input.
 */
#include "scanner/capture/KXCaptureDeviceInput.h"

foundation::Result<std::shared_ptr<KXCaptureDeviceInput>> KXCaptureDeviceInput::deviceInputWithDevice(
    const std::shared_ptr<KXCaptureDevice>& device) {
  if (!device) return foundation::Error{"no device"};
  auto source = device->openFrameSource();
  if (!source.ok()) return source.error();
  return std::make_shared<KXCaptureDeviceInput>(device, std::move(source.value()));
}
