/*
 * Keeps a camera's settings behind a configuration lock and finds the cameras the program can use.
 * A setter first checks the capabilities, then needs locked_ to be set, and stores the new value
 * only once a device hook, where the setting has one, has accepted it. One mutex per device guards
 * that state. Device lists come from a replaceable provider shared by the whole process, and both
 * the default device and the permission probes are built on that same list.
 */
#include "scanner/capture/KXCaptureDevice.h"

#include <utility>

#include "platform/services/CameraAuthorization.h"
#include "scanner/capture/KXV4L2Device.h"

namespace {

// Function-local statics are built on first use, so a provider can be installed even during
// another file's static initialization.
std::mutex& providerMutex() {
  static std::mutex mutex;
  return mutex;
}

KXCaptureDevice::Provider& provider() {
  static KXCaptureDevice::Provider current;
  return current;
}

}  // namespace

// Locks do not nest: a second call returns true without asking the device again, and the first
// unlock ends the configuration for all callers. The flag belongs to the device, not to a thread.
bool KXCaptureDevice::lockForConfiguration() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (locked_) return true;
  locked_ = acquireConfigurationLock();
  return locked_;
}

void KXCaptureDevice::unlockForConfiguration() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!locked_) return;
  locked_ = false;
  releaseConfigurationLock();
}

// The hook runs with mutex_ held, and that mutex is not recursive, so an applyTorch override must
// not call torchMode() or unlockForConfiguration(). A refusal leaves torch_ as it was.
bool KXCaptureDevice::setTorchMode(KXCaptureTorchMode mode) {
  if (!hasTorch()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!locked_ || !applyTorch(mode == KXCaptureTorchMode::On)) return false;
  torch_ = mode;
  return true;
}

bool KXCaptureDevice::setFocusMode(KXCaptureFocusMode mode) {
  if (!isFocusModeSupported(mode)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!locked_ || !applyFocusMode(mode)) return false;
  focusMode_ = mode;
  return true;
}

bool KXCaptureDevice::setExposureMode(KXCaptureExposureMode mode) {
  if (!isExposureModeSupported(mode)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!locked_ || !applyExposureMode(mode)) return false;
  exposureMode_ = mode;
  return true;
}

bool KXCaptureDevice::setFocusPointOfInterest(ui::Point point) {
  if (!isFocusPointOfInterestSupported()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!locked_) return false;
  focusPoint_ = point;
  return true;
}

bool KXCaptureDevice::setExposurePointOfInterest(ui::Point point) {
  if (!isExposurePointOfInterestSupported()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!locked_) return false;
  exposurePoint_ = point;
  return true;
}

bool KXCaptureDevice::setAutoFocusRangeRestrictionNear(bool near) {
  if (!isAutoFocusRangeRestrictionSupported()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!locked_) return false;
  rangeNear_ = near;
  return true;
}

KXCaptureTorchMode KXCaptureDevice::torchMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return torch_;
}

std::optional<KXCaptureFocusMode> KXCaptureDevice::focusMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return focusMode_;
}

std::optional<KXCaptureExposureMode> KXCaptureDevice::exposureMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return exposureMode_;
}

std::optional<ui::Point> KXCaptureDevice::focusPointOfInterest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return focusPoint_;
}

std::optional<ui::Point> KXCaptureDevice::exposurePointOfInterest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return exposurePoint_;
}

bool KXCaptureDevice::autoFocusRangeRestrictedNear() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rangeNear_;
}

bool KXCaptureDevice::isLockedForConfiguration() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return locked_;
}

std::vector<std::shared_ptr<KXCaptureDevice>> KXCaptureDevice::videoDevices() {
  // The provider is copied and then called without the mutex, so it may itself install another
  // provider without deadlocking.
  Provider current;
  {
    std::lock_guard<std::mutex> lock(providerMutex());
    current = provider();
  }
  // An empty function means that no provider is set.
  if (current) return current();
  return KXV4L2Device::devicesInDirectory("/dev");
}

std::shared_ptr<KXCaptureDevice> KXCaptureDevice::defaultVideoDevice() {
  auto devices = videoDevices();
  return devices.empty() ? nullptr : devices.front();
}

void KXCaptureDevice::setDeviceProvider(Provider newProvider) {
  std::lock_guard<std::mutex> lock(providerMutex());
  provider() = std::move(newProvider);
}

void KXCaptureDevice::resetDeviceProvider() { setDeviceProvider({}); }

bool KXCaptureDevice::canOpenDefaultVideoDevice() {
  auto device = defaultVideoDevice();
  return device && device->isAccessible();
}

// Both probes look the device up when they are asked, so a provider installed later still counts.
void KXCaptureDevice::answerCameraPermissionFromDevice() {
  auto& camera = services::CameraAuthorization::shared();
  camera.setAccessProbe([] { return canOpenDefaultVideoDevice(); });
  camera.setDeviceProbe([] { return defaultVideoDevice() != nullptr; });
}
