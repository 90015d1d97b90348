/*
 * Finds Video4Linux cameras, reports what they can do, sets their controls and streams RGB frames
 * from them. Controls go through one descriptor, opened by the configuration lock and guarded by a
 * mutex, while each frame source owns a descriptor of its own, so waiting for a frame never holds
 * up a control change. A source has to be started before it can be read. Each frame is then copied
 * out of a buffer shared with the driver, and the buffer is handed back.
 */
#include "scanner/capture/KXV4L2Device.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <libv4l2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

// Repeats a request that a signal interrupted. Other failures come back as -1 with errno
// untouched, ready for errorText.
int xioctl(int fd, unsigned long request, void* argument) {
  int result = 0;
  do {
    result = v4l2_ioctl(fd, request, argument);
  } while (result == -1 && errno == EINTR);
  return result;
}

// Reads errno, so it must run before any clean-up call that could overwrite it.
std::string errorText(const std::string& path, const char* what) {
  return path + ": " + what + ": " + std::strerror(errno);
}

// Takes the plain descriptor of devicesInDirectory as well as the libv4l2 one of openFrameSource.
// `name` keeps its old value when the query fails, but is overwritten even for a node that turns
// out not to capture.
bool capturesVideo(int fd, std::string& name) {
  v4l2_capability capability{};
  if (ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0) return false;
  // `capabilities` covers the whole physical device and `device_caps` this node alone. Without the
  // choice, a webcam's metadata node would pass for a capture node.
  const unsigned caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
  name = reinterpret_cast<const char*>(capability.card);
  return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

// Whether a control exists (and for menus, whether it offers `menuValue`).
bool hasControl(int fd, unsigned id, std::optional<int> menuValue = std::nullopt) {
  v4l2_queryctrl query{};
  query.id = id;
  if (xioctl(fd, VIDIOC_QUERYCTRL, &query) != 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED)) return false;
  if (!menuValue) return true;
  if (*menuValue < query.minimum || *menuValue > query.maximum) return false;
  if (query.type != V4L2_CTRL_TYPE_MENU && query.type != V4L2_CTRL_TYPE_INTEGER_MENU) return true;
  // A menu may have gaps between its minimum and maximum, so being in range is not enough and the
  // entry itself is queried.
  v4l2_querymenu item{};
  item.id = id;
  item.index = static_cast<unsigned>(*menuValue);
  return xioctl(fd, VIDIOC_QUERYMENU, &item) == 0;
}

// Owns the descriptor it is given and closes it when destroyed. `format_` is the format the driver
// settled on, not the one asked for.
class V4L2FrameSource : public KXFrameSource {
 public:
  V4L2FrameSource(std::string path, int fd, v4l2_format format) : path_(std::move(path)), fd_(fd), format_(format) {}
  ~V4L2FrameSource() override {
    stopStreaming();
    v4l2_close(fd_);
  }

  // Requests buffers, maps and queues each one, then starts the stream. A second call while
  // streaming does nothing, and a failure after the request releases what was mapped so far.
  foundation::Result<void> startStreaming() override {
    if (streaming_) return {};
    v4l2_requestbuffers request{};
    request.count = 4;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) {
      return foundation::Result<void>::failure(errorText(path_, "no capture buffers"));
    }
    // The driver may grant more or fewer than the 4 buffers requested, and writes the real number
    // back into `count`.
    for (unsigned i = 0; i < request.count; ++i) {
      v4l2_buffer buffer{};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      buffer.index = i;
      if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) return fail("buffer query");
      void* start = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
      if (start == MAP_FAILED) return fail("buffer mapping");
      // Recorded before queueing, so that a failed queue request still gets this buffer unmapped.
      // The position in `mapped_` equals the driver's buffer index, which readFrame relies on.
      mapped_.push_back({start, buffer.length});
      if (xioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return fail("buffer queueing");
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0) return fail("stream start");
    streaming_ = true;
    return {};
  }

  void stopStreaming() override {
    if (streaming_) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      xioctl(fd_, VIDIOC_STREAMOFF, &type);
      streaming_ = false;
    }
    releaseBuffers();
  }

  // Timeout means no usable frame yet and Failed means the read went wrong. `frame` is assigned
  // only when the answer is Frame.
  Read readFrame(KXVideoFrame& frame, double timeoutSeconds) override {
    if (!streaming_) return Read::Failed;
    pollfd waiting{fd_, POLLIN, 0};
    // poll takes whole milliseconds: 0.25 s becomes 250.
    const int ready = poll(&waiting, 1, static_cast<int>(std::lround(timeoutSeconds * 1000)));
    if (ready == 0 || (ready < 0 && errno == EINTR)) return Read::Timeout;
    if (ready < 0) return Read::Failed;
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    // The descriptor is non-blocking, so a dequeue can still find nothing after poll has returned.
    // That counts as a timeout.
    if (xioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) return errno == EAGAIN ? Read::Timeout : Read::Failed;
    const auto& pix = format_.fmt.pix;
    // Rows may be padded, hence bytesperline rather than width * 3. Unpadded 1280x720 gives 3840 *
    // 720 = 2764800 bytes.
    const std::size_t size = static_cast<std::size_t>(pix.bytesperline) * pix.height;
    Read result = Read::Failed;
    if (buffer.index < mapped_.size() && buffer.bytesused >= size) {
      const auto* bytes = static_cast<const std::uint8_t*>(mapped_[buffer.index].first);
      frame = KXVideoFrame::make(static_cast<int>(pix.width), static_cast<int>(pix.height), KXPixelFormat::RGB,
                                 std::vector<std::uint8_t>(bytes, bytes + size), static_cast<int>(pix.bytesperline));
      result = Read::Frame;
    } else if (buffer.index < mapped_.size()) {
      result = Read::Timeout;  // a short frame: wait for the next one
    }
    // Handed back for short frames too, or the driver would run out of buffers to fill. The pixels
    // were copied above because the driver may now overwrite them.
    xioctl(fd_, VIDIOC_QBUF, &buffer);
    return result;
  }

 private:
  // Builds the message first, as releasing the buffers can change errno.
  foundation::Result<void> fail(const char* what) {
    auto error = foundation::Result<void>::failure(errorText(path_, what));
    releaseBuffers();
    return error;
  }
  // Unmaps before the request with a count of 0, which frees the driver's buffers; a driver may
  // refuse that while mappings remain.
  void releaseBuffers() {
    for (auto& [start, length] : mapped_) v4l2_munmap(start, length);
    mapped_.clear();
    v4l2_requestbuffers none{};
    none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    none.memory = V4L2_MEMORY_MMAP;
    xioctl(fd_, VIDIOC_REQBUFS, &none);
  }

  std::string path_;
  int fd_;
  v4l2_format format_;
  bool streaming_ = false;
  std::vector<std::pair<void*, std::size_t>> mapped_;
};

}  // namespace

KXV4L2Device::KXV4L2Device(std::string path, std::string name, KXCaptureDevicePosition position)
    : path_(std::move(path)), name_(std::move(name)), position_(position) {}

KXV4L2Device::~KXV4L2Device() {
  if (controlFd_ >= 0) v4l2_close(controlFd_);
}

std::vector<std::shared_ptr<KXCaptureDevice>> KXV4L2Device::devicesInDirectory(const std::string& directory) {
  std::vector<std::pair<long, std::string>> nodes;
  // With an error code, a directory that cannot be opened yields an empty list instead of an
  // exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("video", 0) != 0 || name.size() == 5) continue;
    const std::string number = name.substr(5);
    // At most six digits, so std::stol cannot overflow.
    if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) || number.size() > 6) {
      continue;
    }
    nodes.emplace_back(std::stol(number), entry.path().string());
  }
  // Sorts by number, so video2 comes before video10, which text order would reverse.
  std::sort(nodes.begin(), nodes.end());
  std::vector<std::shared_ptr<KXCaptureDevice>> devices;
  for (const auto& [number, path] : nodes) {
    std::string name = "Camera " + std::to_string(number);
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      const bool captures = capturesVideo(fd, name);
      close(fd);
      if (!captures) continue;
    }
    // Counts the devices kept, not node numbers: if video1 is left out, video0 is the front camera
    // and video2 the back one.
    const auto position = devices.empty()       ? KXCaptureDevicePosition::Front
                          : devices.size() == 1 ? KXCaptureDevicePosition::Back
                                                : KXCaptureDevicePosition::Unspecified;
    devices.push_back(std::make_shared<KXV4L2Device>(path, name, position));
  }
  return devices;
}

// Probes the controls once and keeps the answer. Uses the control descriptor if it is open,
// otherwise a temporary one closed before returning.
KXCaptureDeviceCapabilities KXV4L2Device::capabilities() const {
  std::lock_guard<std::mutex> lock(controlMutex_);
  if (capabilities_) return *capabilities_;
  KXCaptureDeviceCapabilities found;
  const int fd = controlFd_ >= 0 ? controlFd_ : v4l2_open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return found;  // not kept: the device may become readable later
  found.torch = hasControl(fd, V4L2_CID_FLASH_LED_MODE, V4L2_FLASH_LED_MODE_TORCH);
  // One switch gives both modes: applyFocusMode writes 1 for continuous focus and 0 for locked.
  if (hasControl(fd, V4L2_CID_FOCUS_AUTO)) {
    found.focusModes.insert(KXCaptureFocusMode::ContinuousAutoFocus);
    found.focusModes.insert(KXCaptureFocusMode::Locked);
  }
  if (hasControl(fd, V4L2_CID_AUTO_FOCUS_START)) found.focusModes.insert(KXCaptureFocusMode::AutoFocus);
  if (hasControl(fd, V4L2_CID_EXPOSURE_AUTO)) {
    found.exposureModes.insert(KXCaptureExposureMode::ContinuousAutoExposure);
    if (hasControl(fd, V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL)) found.exposureModes.insert(KXCaptureExposureMode::Locked);
  }
  if (fd != controlFd_) v4l2_close(fd);
  capabilities_ = found;
  return found;
}

// Closes the descriptor itself on each failure after opening; on success the frame source takes it
// over.
foundation::Result<std::unique_ptr<KXFrameSource>> KXV4L2Device::openFrameSource() {
  const int fd = v4l2_open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return foundation::Error{errorText(path_, "cannot open")};
  std::string name;
  if (!capturesVideo(fd, name)) {
    v4l2_close(fd);
    return foundation::Error{path_ + ": not a video capture device"};
  }
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.width = kPreferredWidth;
  format.fmt.pix.height = kPreferredHeight;
  format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
  format.fmt.pix.field = V4L2_FIELD_ANY;
  if (xioctl(fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24) {
    auto error = foundation::Error{errorText(path_, "no RGB frames")};
    v4l2_close(fd);
    return error;
  }
  // A row is at least width * 3 bytes, so 640 pixels need 1920. A smaller reported value is
  // raised, as readFrame uses it as both stride and size.
  if (format.fmt.pix.bytesperline < format.fmt.pix.width * 3) format.fmt.pix.bytesperline = format.fmt.pix.width * 3;
  return std::unique_ptr<KXFrameSource>(std::make_unique<V4L2FrameSource>(path_, fd, format));
}

bool KXV4L2Device::isAccessible() {
  const int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool KXV4L2Device::acquireConfigurationLock() {
  std::lock_guard<std::mutex> lock(controlMutex_);
  if (controlFd_ < 0) controlFd_ = v4l2_open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  return controlFd_ >= 0;
}

// Fails until acquireConfigurationLock has opened the control descriptor.
bool KXV4L2Device::setControl(unsigned id, int value) {
  std::lock_guard<std::mutex> lock(controlMutex_);
  if (controlFd_ < 0) return false;
  v4l2_control control{};
  control.id = id;
  control.value = value;
  return xioctl(controlFd_, VIDIOC_S_CTRL, &control) == 0;
}

bool KXV4L2Device::applyTorch(bool on) {
  return setControl(V4L2_CID_FLASH_LED_MODE, on ? V4L2_FLASH_LED_MODE_TORCH : V4L2_FLASH_LED_MODE_NONE);
}

bool KXV4L2Device::applyFocusMode(KXCaptureFocusMode mode) {
  switch (mode) {
    case KXCaptureFocusMode::ContinuousAutoFocus: return setControl(V4L2_CID_FOCUS_AUTO, 1);
    case KXCaptureFocusMode::Locked: return setControl(V4L2_CID_FOCUS_AUTO, 0);
    case KXCaptureFocusMode::AutoFocus:
      // Continuous focus is switched off before the single run. The result is ignored because a
      // camera may offer the single run without having this switch.
      setControl(V4L2_CID_FOCUS_AUTO, 0);
      return setControl(V4L2_CID_AUTO_FOCUS_START, 1);
  }
  return false;
}

bool KXV4L2Device::applyExposureMode(KXCaptureExposureMode mode) {
  if (mode == KXCaptureExposureMode::Locked) return setControl(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL);
  // Webcams offer either full automatic exposure or aperture priority (automatic time).
  return setControl(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO) ||
         setControl(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY);
}
