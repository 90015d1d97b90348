#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scanner/capture/KXCaptureDevice.h"

// A webcam through Video4Linux (libv4l2 converts whatever the camera sends to RGB). The first
// capture device of the system is the front camera and the second the back camera, as a laptop's
// built-in camera faces its user; further ones have no position. The torch is the flash control
// in torch mode, when the device has one.
class KXV4L2Device : public KXCaptureDevice {
 public:
  KXV4L2Device(std::string path, std::string name, KXCaptureDevicePosition position);
  ~KXV4L2Device() override;

  // The capture devices among the "video<N>" nodes of a directory, in node order. A node that
  // cannot be opened is kept (its camera may be refused to this user); one that opens but does
  // not capture video (a metadata node) is left out.
  static std::vector<std::shared_ptr<KXCaptureDevice>> devicesInDirectory(const std::string& directory);

  const std::string& path() const { return path_; }
  std::string uniqueID() const override { return path_; }
  std::string localizedName() const override { return name_; }
  KXCaptureDevicePosition position() const override { return position_; }
  KXCaptureDeviceCapabilities capabilities() const override;
  foundation::Result<std::unique_ptr<KXFrameSource>> openFrameSource() override;
  // The node opens for reading and writing (a camera streaming to this process counts).
  bool isAccessible() override;

  // The size asked of the camera; it may answer with another.
  static constexpr int kPreferredWidth = 1280;
  static constexpr int kPreferredHeight = 720;

 protected:
  bool acquireConfigurationLock() override;
  bool applyTorch(bool on) override;
  bool applyFocusMode(KXCaptureFocusMode mode) override;
  bool applyExposureMode(KXCaptureExposureMode mode) override;

 private:
  bool setControl(unsigned id, int value);
  std::string path_;
  std::string name_;
  KXCaptureDevicePosition position_;
  mutable std::mutex controlMutex_;
  mutable std::optional<KXCaptureDeviceCapabilities> capabilities_;
  int controlFd_ = -1;  // opened on the first configuration lock, kept while the device lives
};
