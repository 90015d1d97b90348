#pragma once

// Barcode pictures for the scanner's tests: codes made with zxing-cpp's writer, placed on a
// camera-sized frame at a scale and an angle, and written as PNG or JPEG files.

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "scanner/capture/KXCaptureDevice.h"
#include "scanner/capture/KXImageSequenceDevice.h"
#include "scanner/capture/KXVideoFrame.h"

namespace scannertest {

struct CodeSpec {
  ZXing::BarcodeFormat format;
  std::string text;
  double centerX = 640;
  double centerY = 360;
  double modulePixels = 4;   // pixels per module (bar or square)
  double angleDegrees = 0;
};

// A wait on the capture thread: what a loaded 2-CPU machine may take for a frame read and
// decoded in a few milliseconds on a quiet one. Only a failing test waits it out.
inline constexpr double kCaptureWait = 60;
inline constexpr int kFrameWidth = 1280;
inline constexpr int kFrameHeight = 720;

// A white frame with the codes drawn on it, as a Cairo surface (RGB24).
inline std::shared_ptr<cairo_surface_t> drawCodes(const std::vector<CodeSpec>& codes, int width = kFrameWidth,
                                                  int height = kFrameHeight) {
  std::shared_ptr<cairo_surface_t> canvas(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                                          cairo_surface_destroy);
  cairo_t* cr = cairo_create(canvas.get());
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (const auto& code : codes) {
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(code.format).setMargin(0).encode(code.text, 0, 0);
    const bool linear = matrix.height() <= 1;
    const int rows = linear ? 1 : matrix.height();
    cairo_surface_t* symbol = cairo_image_surface_create(CAIRO_FORMAT_RGB24, matrix.width(), rows);
    cairo_surface_flush(symbol);
    auto* data = cairo_image_surface_get_data(symbol);
    const int stride = cairo_image_surface_get_stride(symbol);
    for (int y = 0; y < rows; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
      for (int x = 0; x < matrix.width(); ++x) row[x] = matrix.get(x, linear ? 0 : y) ? 0x000000u : 0xffffffu;
    }
    cairo_surface_mark_dirty(symbol);
    // Bars are as tall as a third of their width; the quiet zone is ten modules all round.
    const double w = matrix.width() * code.modulePixels;
    const double h = linear ? std::max(60.0, w / 3) : rows * code.modulePixels;
    const double quiet = 10 * code.modulePixels;
    cairo_save(cr);
    cairo_translate(cr, code.centerX, code.centerY);
    cairo_rotate(cr, code.angleDegrees * M_PI / 180);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, -w / 2 - quiet, -h / 2 - quiet, w + 2 * quiet, h + 2 * quiet);
    cairo_fill(cr);
    cairo_translate(cr, -w / 2, -h / 2);
    cairo_scale(cr, code.modulePixels, h / rows);
    cairo_set_source_surface(cr, symbol, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, matrix.width(), rows);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(symbol);
  }
  cairo_destroy(cr);
  cairo_surface_flush(canvas.get());
  return canvas;
}

// The same picture as a frame of luminance.
inline KXVideoFrame frameWithCodes(const std::vector<CodeSpec>& codes, int width = kFrameWidth, int height = kFrameHeight) {
  auto canvas = drawCodes(codes, width, height);
  const auto* data = cairo_image_surface_get_data(canvas.get());
  const int stride = cairo_image_surface_get_stride(canvas.get());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) bytes[static_cast<std::size_t>(y) * width + x] = row[x] & 0xff;
  }
  return KXVideoFrame::make(width, height, KXPixelFormat::Luminance, std::move(bytes));
}

inline void writePNG(const std::filesystem::path& path, const std::vector<CodeSpec>& codes) {
  auto canvas = drawCodes(codes);
  cairo_surface_write_to_png(canvas.get(), path.c_str());
}

inline bool writeJPEG(const std::filesystem::path& path, const std::vector<CodeSpec>& codes) {
  auto canvas = drawCodes(codes);
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kFrameWidth, kFrameHeight);
  if (pixbuf) {
    const auto* data = cairo_image_surface_get_data(canvas.get());
    const int stride = cairo_image_surface_get_stride(canvas.get());
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < kFrameHeight; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
      for (int x = 0; x < kFrameWidth; ++x) {
        guchar* p = pixels + y * rowstride + x * 3;
        p[0] = (row[x] >> 16) & 0xff, p[1] = (row[x] >> 8) & 0xff, p[2] = row[x] & 0xff;
      }
    }
  }
  const bool saved = pixbuf && gdk_pixbuf_save(pixbuf, path.c_str(), "jpeg", nullptr, "quality", "95", nullptr);
  if (pixbuf) g_object_unref(pixbuf);
  return saved;
}

// A folder of its own under the test process's temporary folder, removed at the end.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("mc-scanner-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + name);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A camera playing the given pictures once, as fast as they are read.
inline std::shared_ptr<KXImageSequenceDevice> cameraPlaying(const TempFolder& folder, KXCaptureDevicePosition position,
                                                            KXCaptureDeviceCapabilities capabilities = {}) {
  KXImageSequenceDevice::Options options;
  options.position = position;
  options.capabilities = std::move(capabilities);
  return KXImageSequenceDevice::withFolder(folder.path().string(), options);
}

// A camera whose pictures come only once the test lets them: its first opening would otherwise
// race the test's own set-up (the capture thread reads a code whenever it gets the CPU).
class GatedCamera : public KXCaptureDevice {
 public:
  explicit GatedCamera(std::shared_ptr<KXCaptureDevice> inner) : inner_(std::move(inner)), gate_(std::make_shared<Gate>()) {}
  void letPicturesThrough() {
    std::lock_guard lock(gate_->mutex);
    gate_->open = true;
    gate_->changed.notify_all();
  }
  std::string uniqueID() const override { return inner_->uniqueID(); }
  std::string localizedName() const override { return inner_->localizedName(); }
  KXCaptureDevicePosition position() const override { return inner_->position(); }
  KXCaptureDeviceCapabilities capabilities() const override { return inner_->capabilities(); }
  foundation::Result<std::unique_ptr<KXFrameSource>> openFrameSource() override {
    auto source = inner_->openFrameSource();
    if (!source.ok()) return source;
    return std::unique_ptr<KXFrameSource>(std::make_unique<Source>(std::move(source.value()), gate_));
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
  };
  class Source : public KXFrameSource {
   public:
    Source(std::unique_ptr<KXFrameSource> inner, std::shared_ptr<Gate> gate) : inner_(std::move(inner)), gate_(std::move(gate)) {}
    foundation::Result<void> startStreaming() override { return inner_->startStreaming(); }
    void stopStreaming() override { inner_->stopStreaming(); }
    Read readFrame(KXVideoFrame& frame, double timeoutSeconds) override {
      std::unique_lock lock(gate_->mutex);
      if (!gate_->changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return gate_->open; })) {
        return Read::Timeout;
      }
      lock.unlock();
      return inner_->readFrame(frame, timeoutSeconds);
    }

   private:
    std::unique_ptr<KXFrameSource> inner_;
    std::shared_ptr<Gate> gate_;
  };
  std::shared_ptr<KXCaptureDevice> inner_;
  std::shared_ptr<Gate> gate_;
};


}  // namespace scannertest
