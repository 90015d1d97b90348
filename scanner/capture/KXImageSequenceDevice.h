#pragma once

#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/ui/PictureDecoder.h"
#include "scanner/capture/KXCaptureDevice.h"

// A camera that plays image files (PNG and JPEG, told by their contents) as its frames, in the
// order given, each for `frameInterval` seconds. Without `loop` the sequence plays once per
// opening and then ends; pausing and resuming go on from where it was. Its torch, focus and
// exposure controls are the capabilities it is given; what is set on them is kept, for tests.
class KXImageSequenceDevice : public KXCaptureDevice {
 public:
  struct Options {
    KXCaptureDevicePosition position = KXCaptureDevicePosition::Back;
    double frameInterval = 0;
    bool loop = false;
    KXCaptureDeviceCapabilities capabilities;
    // Refuses the configuration lock, as a camera busy elsewhere does.
    bool refusesConfigurationLock = false;
  };

  KXImageSequenceDevice(std::string name, std::vector<std::string> files, Options options);

  // The images of a folder (names ending in .png, .jpg or .jpeg, any case), sorted by name.
  static std::vector<std::string> imagesInFolder(const std::string& folder);
  // A device playing a folder's images; it cannot be opened while the folder holds none.
  static std::shared_ptr<KXImageSequenceDevice> withFolder(const std::string& folder, Options options);

  std::string uniqueID() const override { return "images:" + name_; }
  std::string localizedName() const override { return name_; }
  KXCaptureDevicePosition position() const override { return options_.position; }
  KXCaptureDeviceCapabilities capabilities() const override { return options_.capabilities; }
  // Fails when there is no file to play or the first one is surely no picture it can play (not
  // a regular PNG or JPEG file, too large, or its header unreadable), told without decoding it:
  // pictures are decoded as their frames are read, on the capture thread.
  foundation::Result<std::unique_ptr<KXFrameSource>> openFrameSource() override;
  // Access is a question of having pictures; one that cannot be decoded is a picture problem,
  // not a refused camera.
  bool isAccessible() override { return !files_.empty(); }
  KXCaptureProblem problemOpening() const override {
    return files_.empty() ? KXCaptureProblem::CameraUnavailable : KXCaptureProblem::PictureUnreadable;
  }

  // How many frames this device's sources have handed out, and how many times it was opened.
  int framesDelivered() const;
  int openCount() const;
  // Every torch change the device took, in order (tests).
  std::vector<bool> torchChanges() const;

  // The system's cameras become a back and a front camera both playing the folder's pictures
  // over and over while open, a tenth of a second each. An error when the folder holds no picture.
  static foundation::Result<void> useFolderAsCameras(const std::string& folder);
  static constexpr double kFolderFrameInterval = 0.1;

  // Decodes an image file into a frame (RGB, or RGBA when the file has transparency). Larger
  // files or pictures are refused before decoding.
  static foundation::Result<KXVideoFrame> loadFrame(const std::string& path);
  static constexpr std::size_t kMaximumFileBytes = 16u << 20;
  static constexpr std::uint64_t kMaximumFramePixels = 4096u * 4096u;

 protected:
  bool acquireConfigurationLock() override { return !options_.refusesConfigurationLock; }
  bool applyTorch(bool on) override;

 private:
  friend class KXImageSequenceSource;
  static ui::PictureDecoder::Limits limits();
  static std::string describe(const std::string& path, ui::PictureDecoder::Failure failure);
  void countFrame();
  std::string name_;
  std::vector<std::string> files_;
  Options options_;
  mutable std::mutex mutex_;
  int frames_ = 0;
  int opens_ = 0;
  std::vector<bool> torchChanges_;
  // The frame last played (by its index), shared by every opening; no other is kept.
  std::optional<std::pair<std::size_t, KXVideoFrame>> kept_;
};
