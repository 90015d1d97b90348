#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One picture from a capture device: 8-bit pixels, rows `stride` bytes apart.
enum class KXPixelFormat { Luminance, RGB, RGBA };

struct KXVideoFrame {
  int width = 0;
  int height = 0;
  int stride = 0;
  KXPixelFormat format = KXPixelFormat::Luminance;
  // Shared, never changed once made: the preview and the decoder read the same pixels.
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;

  bool empty() const { return width <= 0 || height <= 0 || !pixels; }
  int bytesPerPixel() const { return format == KXPixelFormat::Luminance ? 1 : format == KXPixelFormat::RGB ? 3 : 4; }
  const std::uint8_t* row(int y) const { return pixels->data() + static_cast<std::size_t>(y) * stride; }

  // A frame over the pixels given (`stride` 0: tightly packed).
  static KXVideoFrame make(int width, int height, KXPixelFormat format, std::vector<std::uint8_t> bytes, int stride = 0) {
    KXVideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.format = format;
    frame.stride = stride > 0 ? stride : width * frame.bytesPerPixel();
    frame.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return frame;
  }
};
