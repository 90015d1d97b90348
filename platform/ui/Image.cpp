#include "platform/ui/Image.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/foundation/Log.h"
#include "platform/ui/FontEngine.h"
#include "platform/ui/Resources.h"

namespace ui {

namespace {

constexpr double kVectorScale = 2.0;

std::shared_ptr<cairo_surface_t> wrap(cairo_surface_t* s) {
  return std::shared_ptr<cairo_surface_t>(s, [](cairo_surface_t* p) { cairo_surface_destroy(p); });
}

std::map<std::string, std::shared_ptr<Image>>& cache() {
  static std::map<std::string, std::shared_ptr<Image>> c;
  return c;
}

std::shared_ptr<Image> loadSVG(const std::string& path) {
  // Text in the drawing is laid out with the application's faces only (and the engine's
  // font map must be in place before librsvg makes its first layout).
  detail::FontEngine::shared();
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
  if (!handle) {
    foundation::Log::warning("cannot read image ", path, ": ", error ? error->message : "");
    if (error) g_error_free(error);
    return nullptr;
  }
  gdouble w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
    RsvgRectangle ink{}, logical{};
    rsvg_handle_get_geometry_for_element(handle, nullptr, &ink, &logical, nullptr);
    w = logical.width;
    h = logical.height;
  }
  const int pw = std::max(1, static_cast<int>(std::lround(w * kVectorScale)));
  const int ph = std::max(1, static_cast<int>(std::lround(h * kVectorScale)));
  auto surface = wrap(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
  cairo_t* cr = cairo_create(surface.get());
  RsvgRectangle viewport{0, 0, double(pw), double(ph)};
  rsvg_handle_render_document(handle, cr, &viewport, nullptr);
  cairo_destroy(cr);
  g_object_unref(handle);
  cairo_surface_flush(surface.get());
  return std::make_shared<Image>(surface, Size{w, h}, kVectorScale);
}

}  // namespace

Image::Image(std::shared_ptr<cairo_surface_t> surface, Size size, double scale)
    : surface_(std::move(surface)), size_(size), scale_(scale) {}

std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale) {
  if (path.size() > 4 && path.substr(path.size() - 4) == ".svg") return loadSVG(path);
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  if (scale <= 0) scale = path.find("@3x.") != std::string::npos ? 3 : path.find("@2x.") != std::string::npos ? 2 : 1;
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  return std::make_shared<Image>(wrap(s), Size{w / scale, h / scale}, scale);
}

namespace {
struct ReadState {
  const std::string* data;
  std::size_t pos;
};
cairo_status_t readChunk(void* closure, unsigned char* out, unsigned int length) {
  auto* st = static_cast<ReadState*>(closure);
  if (st->pos + length > st->data->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, st->data->data() + st->pos, length);
  st->pos += length;
  return CAIRO_STATUS_SUCCESS;
}
cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

std::shared_ptr<Image> Image::fromPNGData(const std::string& bytes, double scale) {
  ReadState st{&bytes, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readChunk, &st);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  return std::make_shared<Image>(wrap(s), Size{w / scale, h / scale}, scale);
}

std::shared_ptr<Image> Image::named(const std::string& name) {
  if (name.empty()) return nullptr;
  auto it = cache().find(name);
  if (it != cache().end()) return it->second;
  const auto dir = resourcesRoot() / "images";
  std::shared_ptr<Image> image;
  for (const char* suffix : {"@2x.png", ".png", "@3x.png", ".svg"}) {
    const auto path = dir / (name + suffix);
    if (std::filesystem::exists(path)) {
      image = fromFile(path.string());
      if (image) break;
    }
  }
  if (image) image->name_ = name;
  cache()[name] = image;
  return image;
}

void Image::clearCache() { cache().clear(); }

std::shared_ptr<Image> Image::draw(Size size, bool opaque, double scale,
                                   const std::function<void(cairo_t*)>& drawing) {
  if (scale <= 0) scale = 1;
  const int pw = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
  const int ph = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
  auto surface = wrap(cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pw, ph));
  cairo_t* cr = cairo_create(surface.get());
  cairo_scale(cr, scale, scale);
  if (drawing) drawing(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  return std::make_shared<Image>(surface, size, scale);
}

std::shared_ptr<Image> Image::withRenderingMode(ImageRenderingMode mode) const {
  auto copy = std::make_shared<Image>(*this);
  copy->mode_ = mode;
  return copy;
}

std::shared_ptr<Image> Image::resizable(const EdgeInsets& capInsets) const {
  auto copy = std::make_shared<Image>(*this);
  copy->capInsets_ = capInsets;
  copy->resizable_ = true;
  return copy;
}

std::shared_ptr<Image> Image::withScale(double scale) const {
  if (scale <= 0) return std::make_shared<Image>(*this);
  auto copy = std::make_shared<Image>(*this);
  copy->scale_ = scale;
  copy->size_ = {pixelWidth() / scale, pixelHeight() / scale};
  return copy;
}

int Image::pixelWidth() const { return cairo_image_surface_get_width(surface_.get()); }
int Image::pixelHeight() const { return cairo_image_surface_get_height(surface_.get()); }

Color Image::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clear();
  cairo_surface_flush(surface_.get());
  const unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  std::uint32_t px;
  std::memcpy(&px, data + y * stride + x * 4, 4);
  const bool hasAlpha = cairo_image_surface_get_format(surface_.get()) == CAIRO_FORMAT_ARGB32;
  const double a = hasAlpha ? ((px >> 24) & 0xFF) / 255.0 : 1.0;
  if (a <= 0) return Color::clear();
  const double r = ((px >> 16) & 0xFF) / 255.0, g = ((px >> 8) & 0xFF) / 255.0, b = (px & 0xFF) / 255.0;
  return {std::min(1.0, r / a), std::min(1.0, g / a), std::min(1.0, b / a), a};
}

bool Image::writePNG(const std::string& path) const {
  return cairo_surface_write_to_png(surface_.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::string Image::pngData() const {
  std::string out;
  cairo_surface_write_to_png_stream(surface_.get(), writeChunk, &out);
  return out;
}

}  // namespace ui
