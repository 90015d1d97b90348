#include "scanner/capture/KXImageSequenceDevice.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <utility>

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
    std::lock_guard<std::mutex> lock(device_->mutex_);
    auto& decoded = device_->decoded_;
    if (decoded.size() != device_->files_.size()) decoded.assign(device_->files_.size(), KXVideoFrame{});
    if (decoded[index].empty()) {
      auto loaded = KXImageSequenceDevice::loadFrame(device_->files_[index]);
      if (!loaded.ok()) return loaded;
      decoded[index] = loaded.value();
    }
    return decoded[index];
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
    cameras.push_back(withFolder(folder, options));
  }
  setDeviceProvider([cameras] { return cameras; });
  return {};
}

foundation::Result<std::unique_ptr<KXFrameSource>> KXImageSequenceDevice::openFrameSource() {
  if (files_.empty()) return foundation::Error{name_ + ": no images to play"};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (decoded_.size() != files_.size()) decoded_.assign(files_.size(), KXVideoFrame{});
    if (decoded_.front().empty()) {
      auto first = loadFrame(files_.front());
      if (!first.ok()) return first.error();
      decoded_.front() = first.value();
    }
    ++opens_;
  }
  auto self = std::static_pointer_cast<KXImageSequenceDevice>(shared_from_this());
  return std::unique_ptr<KXFrameSource>(std::make_unique<KXImageSequenceSource>(std::move(self)));
}

foundation::Result<KXVideoFrame> KXImageSequenceDevice::loadFrame(const std::string& path) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (!pixbuf) {
    // The decoder's own text may quote bytes of the file: only its error code goes to the log.
    std::string message = path + ": not a readable picture";
    if (error) {
      message += " (" + std::string(g_quark_to_string(error->domain)) + " " + std::to_string(error->code) + ")";
      g_error_free(error);
    }
    return foundation::Error{message};
  }
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const bool usable = gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && (channels == 3 || channels == 4) &&
                      gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB;
  if (!usable) {
    g_object_unref(pixbuf);
    return foundation::Error{path + ": unsupported pixel layout"};
  }
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const int rowBytes = width * channels;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rowBytes) * height);
  for (int y = 0; y < height; ++y) {
    std::copy_n(pixels + static_cast<std::size_t>(y) * stride, rowBytes, bytes.data() + static_cast<std::size_t>(y) * rowBytes);
  }
  g_object_unref(pixbuf);
  return KXVideoFrame::make(width, height, alpha && channels == 4 ? KXPixelFormat::RGBA : KXPixelFormat::RGB, std::move(bytes));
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
