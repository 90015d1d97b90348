#include "scanner/capture/KXImageSequenceDevice.h"


#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <utility>
#include <variant>

#include "platform/ui/PictureDecoder.h"

namespace {

bool isImageName(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* ending : {".png", ".jpg", ".jpeg"}) {
    const std::string end(ending);
    if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) return true;
  }
  return false;
}

}  // namespace

// Plays the device's frames on the capture thread.
class KXImageSequenceSource : public KXFrameSource {
 public:
  explicit KXImageSequenceSource(std::shared_ptr<KXImageSequenceDevice> device) : device_(std::move(device)) {}

  foundation::Result<void> startStreaming() override {
    streaming_ = true;
    return {};
  }
  void stopStreaming() override { streaming_ = false; }

  Read readFrame(KXVideoFrame& frame, double timeoutSeconds) override {
    if (!streaming_) return Read::Failed;
    const auto& files = device_->files_;
    if (next_ >= files.size()) {
      if (!device_->options_.loop || files.empty()) return Read::Ended;
      next_ = 0;
    }
    // Frames keep their pace: the next one is due an interval after the one before.
    const auto interval = std::chrono::duration<double>(device_->options_.frameInterval);
    const auto now = std::chrono::steady_clock::now();
    if (lastFrame_ && now < *lastFrame_ + interval) {
      const auto wait = *lastFrame_ + interval - now;
      if (wait > std::chrono::duration<double>(timeoutSeconds)) {
        waitFor(std::chrono::duration<double>(timeoutSeconds));
        return Read::Timeout;
      }
      waitFor(wait);
    }
    auto loaded = frameAt(next_);
    ++next_;
    lastFrame_ = std::chrono::steady_clock::now();
    if (!loaded.ok()) return Read::Failed;
    frame = loaded.value();
    device_->countFrame();
    return Read::Frame;
  }

 private:
  foundation::Result<KXVideoFrame> frameAt(std::size_t index) {
    {
      std::lock_guard<std::mutex> lock(device_->mutex_);
      auto& kept = device_->kept_;
      if (kept && kept->first == index) return kept->second;
    }
    // Decoded without the device's lock: what the main thread asks of the device meanwhile
    // (its counts, its torch) does not wait for a picture.
    auto loaded = KXImageSequenceDevice::loadFrame(device_->files_[index]);
    if (!loaded.ok()) return loaded;
    std::lock_guard<std::mutex> lock(device_->mutex_);
    // Only the frame in use is kept: a folder of large pictures does not stay in memory.
    device_->kept_.emplace(index, loaded.value());
    return device_->kept_->second;
  }
  // The pace of a camera: a wait of the capture thread, not of anything a test drives.
  template <class Duration>
  void waitFor(Duration duration) {
    std::mutex mutex;
    std::unique_lock<std::mutex> lock(mutex);
    std::condition_variable().wait_for(lock, duration);
  }

  std::shared_ptr<KXImageSequenceDevice> device_;
  std::size_t next_ = 0;
  bool streaming_ = false;
  std::optional<std::chrono::steady_clock::time_point> lastFrame_;
};

KXImageSequenceDevice::KXImageSequenceDevice(std::string name, std::vector<std::string> files, Options options)
    : name_(std::move(name)), files_(std::move(files)), options_(std::move(options)) {}

std::vector<std::string> KXImageSequenceDevice::imagesInFolder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error) && isImageName(entry.path().filename().string())) {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::shared_ptr<KXImageSequenceDevice> KXImageSequenceDevice::withFolder(const std::string& folder, Options options) {
  const std::string name = std::filesystem::path(folder).filename().string();
  return std::make_shared<KXImageSequenceDevice>(name.empty() ? folder : name, imagesInFolder(folder), std::move(options));
}

foundation::Result<void> KXImageSequenceDevice::useFolderAsCameras(const std::string& folder) {
  if (imagesInFolder(folder).empty()) {
    return foundation::Result<void>::failure("no PNG or JPEG pictures in " + folder);
  }
  std::vector<std::shared_ptr<KXCaptureDevice>> cameras;
  for (const auto position : {KXCaptureDevicePosition::Back, KXCaptureDevicePosition::Front}) {
    Options options;
    options.position = position;
    options.frameInterval = kFolderFrameInterval;
    // As a camera pointed at them: the frames keep coming, so a picture that arrives while the
    // screen cannot take it (under a notice, while paused) comes again.
    options.loop = true;
    cameras.push_back(withFolder(folder, options));
  }
  setDeviceProvider([cameras] { return cameras; });
  return {};
}

foundation::Result<std::unique_ptr<KXFrameSource>> KXImageSequenceDevice::openFrameSource() {
  if (files_.empty()) return foundation::Error{name_ + ": no images to play"};
  // Opening is asked on the main thread: the first picture is only looked at here (its kind,
  // size and header), and decoded on the capture thread when its frame is read.
  if (auto failure = ui::PictureDecoder::checkFile(files_.front(), limits())) {
    return foundation::Error{describe(files_.front(), *failure)};
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++opens_;
  }
  auto self = std::static_pointer_cast<KXImageSequenceDevice>(shared_from_this());
  return std::unique_ptr<KXFrameSource>(std::make_unique<KXImageSequenceSource>(std::move(self)));
}

ui::PictureDecoder::Limits KXImageSequenceDevice::limits() {
  // The same bounds as pictures from the network: the format by content, the size from the
  // header before decoding, the work while decoding.
  ui::PictureDecoder::Limits limits;
  limits.maximumBytes = kMaximumFileBytes;
  limits.maximumPixels = kMaximumFramePixels;
  return limits;
}

std::string KXImageSequenceDevice::describe(const std::string& path, ui::PictureDecoder::Failure failure) {
  switch (failure) {
    case ui::PictureDecoder::Failure::NotAnImage: return path + ": not a PNG or JPEG picture";
    case ui::PictureDecoder::Failure::TooLarge: return path + ": the picture is too large";
    case ui::PictureDecoder::Failure::Undecodable:
    case ui::PictureDecoder::Failure::TooCostly:
    case ui::PictureDecoder::Failure::Stopped: break;
  }
  return path + ": the picture cannot be decoded";
}

foundation::Result<KXVideoFrame> KXImageSequenceDevice::loadFrame(const std::string& path) {
  auto decoded = ui::PictureDecoder::decodeFile(path, limits());
  if (const auto* failure = std::get_if<ui::PictureDecoder::Failure>(&decoded)) {
    return foundation::Error{describe(path, *failure)};
  }
  auto pixels = std::get<ui::PictureDecoder::Pixels>(std::move(decoded));
  return KXVideoFrame::make(pixels.width, pixels.height, pixels.alpha ? KXPixelFormat::RGBA : KXPixelFormat::RGB,
                            std::move(pixels.bytes));
}

int KXImageSequenceDevice::framesDelivered() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

int KXImageSequenceDevice::openCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return opens_;
}

std::vector<bool> KXImageSequenceDevice::torchChanges() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return torchChanges_;
}

bool KXImageSequenceDevice::applyTorch(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  torchChanges_.push_back(on);
  return true;
}

void KXImageSequenceDevice::countFrame() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++frames_;
}
