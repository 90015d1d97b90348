#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/ui/Geometry.h"
#include "scanner/capture/KXVideoFrame.h"

// Where a camera looks: the platform's device positions.
enum class KXCaptureDevicePosition : long { Unspecified = 0, Back = 1, Front = 2 };
enum class KXCaptureFocusMode { Locked, AutoFocus, ContinuousAutoFocus };
enum class KXCaptureExposureMode { Locked, AutoExpose, ContinuousAutoExposure };
enum class KXCaptureTorchMode { Off, On };
// Why a camera gives no picture, as the merchant is told: the camera does not open (missing,
// busy, broken), or it opens and what it shows cannot be read.
enum class KXCaptureProblem { CameraUnavailable, PictureUnreadable };

// What a device can do besides delivering frames.
struct KXCaptureDeviceCapabilities {
  bool torch = false;
  bool focusPointOfInterest = false;
  bool exposurePointOfInterest = false;
  bool autoFocusRangeRestriction = false;
  std::set<KXCaptureFocusMode> focusModes;
  std::set<KXCaptureExposureMode> exposureModes;
};

// The frames of an opened device. Used from the capture thread only.
class KXFrameSource {
 public:
  enum class Read { Frame, Timeout, Ended, Failed };
  virtual ~KXFrameSource() = default;
  virtual foundation::Result<void> startStreaming() = 0;
  virtual void stopStreaming() = 0;
  // Waits up to `timeoutSeconds` for the next frame.
  virtual Read readFrame(KXVideoFrame& frame, double timeoutSeconds) = 0;
};

// A video capture device. Its settings change only between lockForConfiguration and
// unlockForConfiguration, and only to what its capabilities allow; a setter answers whether the
// device took the change. The settings may be changed from any thread.
class KXCaptureDevice : public std::enable_shared_from_this<KXCaptureDevice> {
 public:
  using Provider = std::function<std::vector<std::shared_ptr<KXCaptureDevice>>()>;

  virtual ~KXCaptureDevice() = default;
  virtual std::string uniqueID() const = 0;
  virtual std::string localizedName() const = 0;
  virtual KXCaptureDevicePosition position() const = 0;
  virtual KXCaptureDeviceCapabilities capabilities() const = 0;
  // The device's frames; an error text when the device cannot be opened.
  virtual foundation::Result<std::unique_ptr<KXFrameSource>> openFrameSource() = 0;
  // Whether this user may open the device at all, even while it streams elsewhere (the camera
  // permission's answer).
  virtual bool isAccessible() { return openFrameSource().ok(); }
  // What a failed openFrameSource means for the merchant.
  virtual KXCaptureProblem problemOpening() const { return KXCaptureProblem::CameraUnavailable; }

  bool hasTorch() const { return capabilities().torch; }
  bool isFocusModeSupported(KXCaptureFocusMode mode) const { return capabilities().focusModes.count(mode) > 0; }
  bool isExposureModeSupported(KXCaptureExposureMode mode) const { return capabilities().exposureModes.count(mode) > 0; }
  bool isFocusPointOfInterestSupported() const { return capabilities().focusPointOfInterest; }
  bool isExposurePointOfInterestSupported() const { return capabilities().exposurePointOfInterest; }
  bool isAutoFocusRangeRestrictionSupported() const { return capabilities().autoFocusRangeRestriction; }

  bool lockForConfiguration();
  void unlockForConfiguration();
  bool setTorchMode(KXCaptureTorchMode mode);
  bool setFocusMode(KXCaptureFocusMode mode);
  bool setExposureMode(KXCaptureExposureMode mode);
  // Points of interest run from (0, 0) to (1, 1) in the device's landscape picture.
  bool setFocusPointOfInterest(ui::Point point);
  bool setExposurePointOfInterest(ui::Point point);
  bool setAutoFocusRangeRestrictionNear(bool near);

  KXCaptureTorchMode torchMode() const;
  std::optional<KXCaptureFocusMode> focusMode() const;
  std::optional<KXCaptureExposureMode> exposureMode() const;
  std::optional<ui::Point> focusPointOfInterest() const;
  std::optional<ui::Point> exposurePointOfInterest() const;
  bool autoFocusRangeRestrictedNear() const;
  bool isLockedForConfiguration() const;

  // The system's video devices, in its order (the provider's; Video4Linux devices unless set).
  static std::vector<std::shared_ptr<KXCaptureDevice>> videoDevices();
  // The first video device; none without one.
  static std::shared_ptr<KXCaptureDevice> defaultVideoDevice();
  static void setDeviceProvider(Provider provider);
  static void resetDeviceProvider();
  // Whether the default video device may be opened.
  static bool canOpenDefaultVideoDevice();
  // Makes the platform's camera permission answer from whether the default device opens, and
  // its camera check from whether there is a video device at all.
  static void answerCameraPermissionFromDevice();

 protected:
  // What a device does when a setting changes; false refuses it.
  virtual bool acquireConfigurationLock() { return true; }
  virtual void releaseConfigurationLock() {}
  virtual bool applyTorch(bool on) { (void)on; return true; }
  virtual bool applyFocusMode(KXCaptureFocusMode mode) { (void)mode; return true; }
  virtual bool applyExposureMode(KXCaptureExposureMode mode) { (void)mode; return true; }

 private:
  mutable std::mutex mutex_;
  bool locked_ = false;
  KXCaptureTorchMode torch_ = KXCaptureTorchMode::Off;
  std::optional<KXCaptureFocusMode> focusMode_;
  std::optional<KXCaptureExposureMode> exposureMode_;
  std::optional<ui::Point> focusPoint_;
  std::optional<ui::Point> exposurePoint_;
  bool rangeNear_ = false;
};
