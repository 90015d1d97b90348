#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace ui {

enum class ImageRenderingMode { Automatic = 0, AlwaysOriginal = 1, AlwaysTemplate = 2 };

// A bitmap with a size in points and a scale (pixels per point). Immutable once made; the
// "with..." operations answer new images.
class Image {
 public:
  // The image of that name from the resources' "images" folder (".png", "@2x.png" or ".svg";
  // a name may have a folder, "KXProgressHUD.bundle/success"); none when missing.
  static std::shared_ptr<Image> named(const std::string& name);
  static std::shared_ptr<Image> fromFile(const std::string& path, double scale = 0);
  static std::shared_ptr<Image> fromPNGData(const std::string& bytes, double scale = 1);
  // Draws with a Cairo context in points (origin top left) into a new image.
  static std::shared_ptr<Image> draw(Size size, bool opaque, double scale,
                                     const std::function<void(cairo_t*)>& drawing);
  // The same, drawn the first time the pixels are asked for (size and scale are known at
  // once). The drawing must own what it captures: it may run long after this call, or never.
  static std::shared_ptr<Image> drawWhenUsed(Size size, bool opaque, double scale,
                                             std::function<void(cairo_t*)> drawing);
  // Forgets the images loaded by name (tests that write resources).
  static void clearCache();
  // How many vector drawings have been rasterised so far (the launch keeps this at zero).
  static std::size_t vectorRasterisations();

  Size size() const { return size_; }
  double scale() const { return scale_; }
  const std::string& name() const { return name_; }
  ImageRenderingMode renderingMode() const { return mode_; }
  EdgeInsets capInsets() const { return capInsets_; }
  bool isResizable() const { return resizable_; }

  std::shared_ptr<Image> withRenderingMode(ImageRenderingMode mode) const;
  std::shared_ptr<Image> resizable(const EdgeInsets& capInsets) const;
  // The same picture at another scale (its size in points changes accordingly).
  std::shared_ptr<Image> withScale(double scale) const;

  // The pixels: ARGB32, premultiplied; width = size × scale. An SVG loaded by name is
  // rasterised here, the first time any copy of it is asked for its pixels.
  cairo_surface_t* surface() const;
  int pixelWidth() const;
  int pixelHeight() const;
  // Unpremultiplied colour of a pixel (for tests).
  Color pixelAt(int x, int y) const;
  bool writePNG(const std::string& path) const;
  std::string pngData() const;

  Image(std::shared_ptr<cairo_surface_t> surface, Size size, double scale);

 private:
  struct Deferred;
  static std::shared_ptr<Image> deferred(Size size, double scale, int pixelWidth, int pixelHeight,
                                         std::function<std::shared_ptr<cairo_surface_t>()> make);
  static std::shared_ptr<Image> deferredSVG(const std::string& path);

  std::shared_ptr<cairo_surface_t> surface_;
  // Set instead of surface_ until the drawing is needed; shared by the copies.
  std::shared_ptr<Deferred> deferred_;
  Size size_;
  double scale_ = 1;
  std::string name_;
  ImageRenderingMode mode_ = ImageRenderingMode::Automatic;
  EdgeInsets capInsets_;
  bool resizable_ = false;
};

}  // namespace ui
