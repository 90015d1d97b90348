/*
 * Turns session frames into the layer's contents and maps found codes to the same placement. The
 * capture thread stores the newest frame and posts a display to the main run loop, which converts
 * the pixels and draws them with cairo. Drawing and code mapping both use pictureRect, so outlines
 * match the picture. The mutex guards what the threads share: gravity, sizes and the waiting
 * frame.
 */
#include "scanner/capture/KXCaptureVideoPreviewLayer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"

std::shared_ptr<KXCaptureVideoPreviewLayer> KXCaptureVideoPreviewLayer::layerWithSession(
    const std::shared_ptr<KXCaptureSession>& session) {
  auto layer = std::make_shared<KXCaptureVideoPreviewLayer>();
  layer->setZPosition(-1);
  layer->setMasksToBounds(true);
  layer->setBackgroundColor(ui::Color::black());
  layer->session_ = session;
  if (session) {
    // The session keeps the sink, so a strong reference would keep the layer alive as long as the
    // session. A session has one sink: a second layer made for it takes the frames over from the
    // first.
    std::weak_ptr<KXCaptureVideoPreviewLayer> weakLayer = layer;
    session->setFrameSink([weakLayer](const KXVideoFrame& frame) {
      if (auto strong = weakLayer.lock()) strong->receive(frame);
    });
  }
  return layer;
}

KXCaptureVideoPreviewLayer::~KXCaptureVideoPreviewLayer() = default;

KXLayerVideoGravity KXCaptureVideoPreviewLayer::videoGravity() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return gravity_;
}

// Redraws nothing: the new gravity shows with the next frame, though codes are mapped by it at
// once.
void KXCaptureVideoPreviewLayer::setVideoGravity(KXLayerVideoGravity gravity) {
  std::lock_guard<std::mutex> lock(mutex_);
  gravity_ = gravity;
}

void KXCaptureVideoPreviewLayer::setPreviewFrame(const ui::Rect& frame) {
  setFrame(frame);
  std::lock_guard<std::mutex> lock(mutex_);
  // A copy of the size under the mutex, so that mapping on other threads need not read the layer's
  // own frame.
  layerSize_ = frame.size;
}

ui::InterfaceOrientation KXCaptureVideoPreviewLayer::videoOrientation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return orientation_;
}

void KXCaptureVideoPreviewLayer::setVideoOrientation(ui::InterfaceOrientation orientation) {
  std::lock_guard<std::mutex> lock(mutex_);
  orientation_ = orientation;
}

// The caller holds `mutex_`. It is not recursive, so this reads `gravity_` directly; calling
// videoGravity() here would deadlock.
ui::Rect KXCaptureVideoPreviewLayer::pictureRect(ui::Size frameSize, ui::Size layerSize) const {
  if (frameSize.width <= 0 || frameSize.height <= 0) return ui::Rect({0, 0}, layerSize);
  const double sx = layerSize.width / frameSize.width;
  const double sy = layerSize.height / frameSize.height;
  switch (gravity_) {
    case KXLayerVideoGravity::Resize: return ui::Rect({0, 0}, layerSize);
    case KXLayerVideoGravity::ResizeAspect:
    case KXLayerVideoGravity::ResizeAspectFill: {
      // For a 640x480 frame in a 320x480 layer, sx is 0.5 and sy is 1. ResizeAspect takes 0.5 and
      // gives 320x240 at (0, 120), with bars above and below; ResizeAspectFill takes 1 and gives
      // 640x480 at (-160, 0), cut off at the sides.
      const double scale = gravity_ == KXLayerVideoGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
      const double w = frameSize.width * scale, h = frameSize.height * scale;
      return ui::Rect((layerSize.width - w) / 2, (layerSize.height - h) / 2, w, h);
    }
  }
  return ui::Rect({0, 0}, layerSize);
}

std::optional<KXMetadataObject> KXCaptureVideoPreviewLayer::transformedMetadataObjectForMetadataObject(
    const KXMetadataObject& object) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!frameSize_ || object.corners.empty()) return std::nullopt;
  const ui::Rect picture = pictureRect(*frameSize_, layerSize_);
  const double sx = picture.size.width / frameSize_->width;
  const double sy = picture.size.height / frameSize_->height;
  // In that ResizeAspect example both factors are 0.5, so a corner at (100, 100) lands at (50,
  // 170). Under Resize the two factors may differ.
  auto map = [&](ui::Point p) { return ui::Point{picture.origin.x + p.x * sx, picture.origin.y + p.y * sy}; };
  KXMetadataObject transformed = object;
  for (auto& corner : transformed.corners) corner = map(corner);
  const ui::Point origin = map(object.bounds.origin);
  transformed.bounds = ui::Rect(origin, {object.bounds.size.width * sx, object.bounds.size.height * sy});
  return transformed;
}

bool KXCaptureVideoPreviewLayer::containsPointInSuperlayer(ui::Point point) const {
  if (isHidden()) return false;
  const ui::Rect f = frame();
  // The right and bottom edges are outside, so two layers side by side do not both claim a point
  // on their border.
  return point.x >= f.origin.x && point.y >= f.origin.y && point.x < f.origin.x + f.size.width &&
         point.y < f.origin.y + f.size.height;
}

// Capture thread: keep the newest frame; one display at a time waits on the main queue.
void KXCaptureVideoPreviewLayer::receive(const KXVideoFrame& frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  frameSize_ = ui::Size{static_cast<double>(frame.width), static_cast<double>(frame.height)};
  // Replaces a frame not shown yet: when the main thread is slow, frames are skipped instead of
  // queued.
  latest_ = frame;
  if (showPending_) return;
  showPending_ = true;
  std::weak_ptr<KXCaptureVideoPreviewLayer> weakSelf =
      std::static_pointer_cast<KXCaptureVideoPreviewLayer>(shared_from_this());
  foundation::RunLoop::main().post([weakSelf] {
    if (auto self = weakSelf.lock()) self->showLatest();
  });
}

void KXCaptureVideoPreviewLayer::showLatest() {
  std::optional<KXVideoFrame> frame;
  ui::Rect picture;
  ui::Size layerSize;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared together with taking the frame, so one that arrives during the drawing below posts a
    // display of its own.
    showPending_ = false;
    frame = std::move(latest_);
    // Moving from an optional leaves it engaged, so it is emptied explicitly.
    latest_.reset();
    layerSize = layerSize_;
    if (frame) picture = pictureRect({static_cast<double>(frame->width), static_cast<double>(frame->height)}, layerSize);
  }
  if (!frame || frame->empty() || layerSize.width <= 0 || layerSize.height <= 0) return;
  // Draw the frame as it is placed, into a picture of the layer's size.
  const int w = frame->width, h = frame->height;
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = frame->row(y);
    for (int x = 0; x < w; ++x) {
      std::uint32_t r = 0, g = 0, b = 0;
      if (frame->format == KXPixelFormat::Luminance) {
        r = g = b = row[x];
      } else {
        const std::uint8_t* p = row + x * frame->bytesPerPixel();
        r = p[0], g = p[1], b = p[2];
      }
      // Cairo wants one native 32-bit word per pixel: red 0x12, green 0x34, blue 0x56 become
      // 0xff123456. An alpha byte in the frame is ignored.
      argb[static_cast<std::size_t>(y) * w + x] = 0xff000000u | (r << 16) | (g << 8) | b;
    }
  }
  // The surface borrows the memory of `argb`, which must stay unchanged and alive until the
  // surface is destroyed.
  cairo_surface_t* source = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(argb.data()),
                                                                CAIRO_FORMAT_RGB24, w, h, w * 4);
  auto image = ui::Image::draw(layerSize, true, 1, [&](cairo_t* cr) {
    // Black first, for the bars that ResizeAspect leaves around the picture.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    // Translated before scaling, so the origin counts in layer units and not in frame pixels.
    cairo_translate(cr, picture.origin.x, picture.origin.y);
    cairo_scale(cr, picture.size.width / w, picture.size.height / h);
    cairo_set_source_surface(cr, source, 0, 0);
    // The filter belongs to the pattern that cairo_set_source_surface has just created, so it must
    // be set after that call.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  });
  cairo_surface_destroy(source);
  setContents(image);
  ++shown_;
}
