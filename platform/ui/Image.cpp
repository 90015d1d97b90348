/*
 * Makes, caches and reads back images, which pair a Cairo surface with a size in points and a
 * scale of pixels per point. Pixels come from PNG data, from SVG drawings through librsvg, or from
 * a drawing callback. The last two can be deferred: size and pixel counts are known at once, and
 * the surface is made when surface() is first asked for it. Lookups by name go through a cache
 * that also remembers misses. Variants with another mode, caps or scale are copies that share the
 * same pixels.
 */
#include "platform/ui/Image.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/foundation/Log.h"
#include "platform/ui/FontEngine.h"
#include "platform/ui/Resources.h"

namespace ui {

namespace {

// Pixels per point for SVG drawings: a 24 point icon becomes 48 pixels wide.
constexpr double kVectorScale = 2.0;

// Takes over the caller's reference; the surface is destroyed when the last image sharing it goes.
std::shared_ptr<cairo_surface_t> wrap(cairo_surface_t* s) {
  return std::shared_ptr<cairo_surface_t>(s, [](cairo_surface_t* p) { cairo_surface_destroy(p); });
}

std::map<std::string, std::shared_ptr<Image>>& cache() {
  static std::map<std::string, std::shared_ptr<Image>> c;
  return c;
}

std::atomic<std::size_t> gVectorRasterisations{0};

// The caller owns the returned handle and must release it with g_object_unref. A failure is logged
// and gives null.
RsvgHandle* openSVG(const std::string& path) {
  // Text in the drawing is laid out with the application's faces only (and the engine's
  // font map must be in place before librsvg makes its first layout).
  detail::FontEngine::shared().useOnThisThread();
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
  if (!handle) {
    foundation::Log::warning("cannot read image ", path, ": ", error ? error->message : "");
    if (error) g_error_free(error);
  }
  return handle;
}

// Rounds to the nearest pixel but gives at least one, as a surface of size zero could hold
// nothing: 10.3 points give 21, 0 gives 1.
int pixelsFor(double points) { return std::max(1, static_cast<int>(std::lround(points * kVectorScale))); }

// A null handle gives a fully transparent surface, as new ARGB surfaces start cleared. The
// viewport is in pixels, so the drawing is scaled to fill the surface. The counter goes up in
// either case.
std::shared_ptr<cairo_surface_t> rasterise(RsvgHandle* handle, int pw, int ph) {
  ++gVectorRasterisations;
  auto surface = wrap(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
  if (handle) {
    cairo_t* cr = cairo_create(surface.get());
    RsvgRectangle viewport{0, 0, double(pw), double(ph)};
    rsvg_handle_render_document(handle, cr, &viewport, nullptr);
    cairo_destroy(cr);
  }
  cairo_surface_flush(surface.get());
  return surface;
}

std::shared_ptr<Image> loadSVG(const std::string& path) {
  RsvgHandle* handle = openSVG(path);
  if (!handle) return nullptr;
  gdouble w = 0, h = 0;
  // Without a size that converts to pixels, the logical bounds of the whole drawing are used; a
  // null element id stands for the entire document.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
    RsvgRectangle ink{}, logical{};
    rsvg_handle_get_geometry_for_element(handle, nullptr, &ink, &logical, nullptr);
    w = logical.width;
    h = logical.height;
  }
  auto surface = rasterise(handle, pixelsFor(w), pixelsFor(h));
  g_object_unref(handle);
  return std::make_shared<Image>(surface, Size{w, h}, kVectorScale);
}

// A length in pixels as an SVG's root states it ("30", "30.5", "30px"); none for any other unit.
std::optional<double> plainPixels(std::string_view value) {
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
  // A bare "px" is too short to be stripped and then fails on its letters below.
  if (value.size() > 2 && value.substr(value.size() - 2) == "px") value.remove_suffix(2);
  if (value.empty() || value.size() > 32) return std::nullopt;
  // Accepts digits with at most one point, so signs and exponents such as "-5" or "1e3" are
  // refused, and a lone "." fails for want of a digit.
  bool digit = false, point = false;
  for (char c : value) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  // The view has no terminating zero, which strtod needs, so the text is copied into a string
  // first.
  const double v = std::strtod(std::string(value).c_str(), nullptr);
  return v > 0 ? std::optional<double>(v) : std::nullopt;
}

// The size an SVG file's root element declares in plain pixels, read without parsing the
// drawing. None when the file starts with anything but an XML declaration and the root (a
// comment, a document type), or when either length is missing or in another unit: such a file
// is decoded at once instead.
std::optional<Size> declaredSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Only the first 2048 bytes are examined; a root tag that does not end within them gives none.
  std::string head(2048, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cuts a short file's buffer to what was read, so the zero padding is not scanned as text.
  head.resize(static_cast<std::size_t>(in.gcount()));
  std::size_t pos = 0;
  const auto skipSpace = [&] {
    while (pos < head.size() && std::isspace(static_cast<unsigned char>(head[pos]))) ++pos;
  };
  skipSpace();
  if (head.compare(pos, 5, "<?xml") == 0) {
    const auto end = head.find("?>", pos);
    if (end == std::string::npos) return std::nullopt;
    pos = end + 2;
    skipSpace();
  }
  if (head.compare(pos, 4, "<svg") != 0) return std::nullopt;
  pos += 4;
  // White space must follow the name, which rules out longer element names and also a root without
  // attributes.
  if (pos >= head.size() || !std::isspace(static_cast<unsigned char>(head[pos]))) return std::nullopt;
  std::optional<double> width, height;
  // Takes one attribute per turn until the tag ends. For width="30" viewBox="0 0 30 20"
  // height="20px" the first and last set the lengths, the middle one is skipped, and the result is
  // 30 by 20. Names are compared whole, so "stroke-width" is not mistaken for "width".
  while (true) {
    skipSpace();
    if (pos >= head.size()) return std::nullopt;
    if (head[pos] == '>' || head[pos] == '/') break;
    const auto nameEnd = head.find_first_of("= \t\r\n/>", pos);
    if (nameEnd == std::string::npos) return std::nullopt;
    const std::string name = head.substr(pos, nameEnd - pos);
    pos = nameEnd;
    skipSpace();
    if (pos >= head.size() || head[pos] != '=') return std::nullopt;
    ++pos;
    skipSpace();
    if (pos >= head.size() || (head[pos] != '"' && head[pos] != '\'')) return std::nullopt;
    const char quote = head[pos++];
    const auto valueEnd = head.find(quote, pos);
    if (valueEnd == std::string::npos) return std::nullopt;
    const std::string_view value(head.data() + pos, valueEnd - pos);
    pos = valueEnd + 1;
    // Entity references are not decoded here, so one in an attribute read on the way gives none.
    if (value.find('&') != std::string_view::npos) return std::nullopt;
    if (name == "width") {
      if (!(width = plainPixels(value))) return std::nullopt;
    } else if (name == "height") {
      if (!(height = plainPixels(value))) return std::nullopt;
    }
  }
  if (!width || !height) return std::nullopt;
  return Size{*width, *height};
}

}  // namespace

// Pixels made on first use, by whichever copy of the image asks first.
struct Image::Deferred {
  // Known before the pixels exist, so asking for the pixel size does not make them.
  int pixelWidth = 1;
  int pixelHeight = 1;
  std::function<std::shared_ptr<cairo_surface_t>()> make;
  std::once_flag once;
  std::shared_ptr<cairo_surface_t> surface;

  cairo_surface_t* get() {
    // Threads that ask at the same time wait for a single call of make. If make throws, the flag
    // stays unset and the next request tries again.
    std::call_once(once, [this] {
      surface = make();
      // Frees whatever the callback captured, since it is not called again after success.
      make = nullptr;
    });
    return surface.get();
  }
};

std::shared_ptr<Image> Image::deferred(Size size, double scale, int pixelWidth, int pixelHeight,
                                       std::function<std::shared_ptr<cairo_surface_t>()> make) {
  auto pending = std::make_shared<Deferred>();
  pending->pixelWidth = pixelWidth;
  pending->pixelHeight = pixelHeight;
  pending->make = std::move(make);
  // The image's own surface stays null; surface() and the pixel sizes look at deferred_ first, so
  // it is not consulted.
  auto image = std::make_shared<Image>(nullptr, size, scale);
  image->deferred_ = std::move(pending);
  return image;
}

std::shared_ptr<Image> Image::deferredSVG(const std::string& path) {
  const auto size = declaredSize(path);
  // Without a declared size the file is decoded now, and a file that cannot be read gives null.
  // With one, such a failure shows only when the pixels are made.
  if (!size) return loadSVG(path);
  const int pw = pixelsFor(size->width), ph = pixelsFor(size->height);
  // Everything is captured by value because this runs later, after the locals are gone.
  return deferred(*size, kVectorScale, pw, ph, [path, pw, ph] {
    RsvgHandle* handle = openSVG(path);
    // A file that cannot be drawn keeps its declared size and shows nothing.
    auto surface = rasterise(handle, pw, ph);
    if (handle) g_object_unref(handle);
    return surface;
  });
}

std::size_t Image::vectorRasterisations() { return gVectorRasterisations.load(); }

// The first call on a deferred image does the drawing work, here on the calling thread; copies of
// that image then share the result.
cairo_surface_t* Image::surface() const { return deferred_ ? deferred_->get() : surface_.get(); }

Image::Image(std::shared_ptr<cairo_surface_t> surface, Size size, double scale)
    : surface_(std::move(surface)), size_(size), scale_(scale) {}

std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale) {
  // The ending is compared in lower case only, and drawings use kVectorScale instead of the
  // `scale` argument.
  if (path.size() > 4 && path.substr(path.size() - 4) == ".svg") return loadSVG(path);
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  // Cairo reports failure through a surface in an error state rather than null, and that surface
  // must be destroyed too.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  if (scale <= 0) scale = path.find("@3x.") != std::string::npos ? 3 : path.find("@2x.") != std::string::npos ? 2 : 1;
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  return std::make_shared<Image>(wrap(s), Size{w / scale, h / scale}, scale);
}

namespace {
// A read position in bytes that the caller owns; the string must outlive the decoding call.
struct ReadState {
  const std::string* data;
  std::size_t pos;
};
cairo_status_t readChunk(void* closure, unsigned char* out, unsigned int length) {
  auto* st = static_cast<ReadState*>(closure);
  // Cairo expects exactly the length it asked for, so truncated data is an error instead of a
  // short read.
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
  // The scale is used as given, with no name to derive one from, so it must be above zero.
  return std::make_shared<Image>(wrap(s), Size{w / scale, h / scale}, scale);
}

std::shared_ptr<Image> Image::named(const std::string& name) {
  if (name.empty()) return nullptr;
  auto it = cache().find(name);
  if (it != cache().end()) return it->second;
  const auto dir = resourcesRoot() / "images";
  std::shared_ptr<Image> image;
  // The order is the preference: a double size bitmap wins over a plain one, and a drawing comes
  // last. A file that exists but does not decode lets the next ending have a try.
  for (const char* suffix : {"@2x.png", ".png", "@3x.png", ".svg"}) {
    const auto path = dir / (name + suffix);
    if (std::filesystem::exists(path)) {
      // A named drawing is rasterised when first drawn: the launch shows many icons it
      // never paints before the first screen is up.
      image = std::string_view(suffix) == ".svg" ? deferredSVG(path.string()) : fromFile(path.string());
      if (image) break;
    }
  }
  if (image) image->name_ = name;
  // A miss is stored as null as well, so asking again does not touch the disk; a file added later
  // is found only after clearCache().
  cache()[name] = image;
  return image;
}

void Image::clearCache() { cache().clear(); }

namespace {

std::shared_ptr<cairo_surface_t> paint(int pw, int ph, bool opaque, double scale,
                                       const std::function<void(cairo_t*)>& drawing) {
  // The opaque format has no alpha and starts out black, the other starts transparent.
  auto surface = wrap(cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pw, ph));
  cairo_t* cr = cairo_create(surface.get());
  // Lets the callback draw in points whatever the scale.
  cairo_scale(cr, scale, scale);
  if (drawing) drawing(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  return surface;
}

// Rounds up so that a fraction of a pixel at the far edge is still covered: 10.2 points at scale 2
// give 21 pixels, where pixelsFor would give 20.
int pixelsCovering(double points, double scale) { return std::max(1, static_cast<int>(std::ceil(points * scale))); }

}  // namespace

std::shared_ptr<Image> Image::draw(Size size, bool opaque, double scale,
                                   const std::function<void(cairo_t*)>& drawing) {
  if (scale <= 0) scale = 1;
  auto surface = paint(pixelsCovering(size.width, scale), pixelsCovering(size.height, scale), opaque, scale, drawing);
  return std::make_shared<Image>(surface, size, scale);
}

std::shared_ptr<Image> Image::drawWhenUsed(Size size, bool opaque, double scale,
                                           std::function<void(cairo_t*)> drawing) {
  if (scale <= 0) scale = 1;
  const int pw = pixelsCovering(size.width, scale), ph = pixelsCovering(size.height, scale);
  // The callback is kept until the pixels are first needed, so whatever it captures by reference
  // must live that long.
  return deferred(size, scale, pw, ph, [pw, ph, opaque, scale, drawing = std::move(drawing)] {
    return paint(pw, ph, opaque, scale, drawing);
  });
}

// Changes a copy and leaves the original alone, which matters because named() hands the same
// cached object to its callers. The pixels are shared, and a deferred image stays deferred.
std::shared_ptr<Image> Image::withRenderingMode(ImageRenderingMode mode) const {
  auto copy = std::make_shared<Image>(*this);
  copy->mode_ = mode;
  return copy;
}

// The caps are in points of the image, as drawImage reads them.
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
  // The pixels stay the same and only the size in points changes: 60 pixels at scale 3 are 20
  // points. Deferred images answer their pixel counts without being drawn.
  copy->size_ = {pixelWidth() / scale, pixelHeight() / scale};
  return copy;
}

int Image::pixelWidth() const {
  return deferred_ ? deferred_->pixelWidth : cairo_image_surface_get_width(surface_.get());
}
int Image::pixelHeight() const {
  return deferred_ ? deferred_->pixelHeight : cairo_image_surface_get_height(surface_.get());
}

Color Image::pixelAt(int x, int y) const {
  // Checked first, so a position outside the image does not cause a deferred one to be drawn.
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clear();
  cairo_surface_flush(surface());
  const unsigned char* data = cairo_image_surface_get_data(surface());
  const int stride = cairo_image_surface_get_stride(surface());
  std::uint32_t px;
  // Cairo stores a pixel as one 32-bit number in the machine's byte order, so it is read whole and
  // taken apart with shifts.
  std::memcpy(&px, data + y * stride + x * 4, 4);
  // Without an alpha channel the top byte is undefined, so the pixel is taken as opaque.
  const bool hasAlpha = cairo_image_surface_get_format(surface()) == CAIRO_FORMAT_ARGB32;
  const double a = hasAlpha ? ((px >> 24) & 0xFF) / 255.0 : 1.0;
  // This also keeps the divisions below away from zero.
  if (a <= 0) return Color::clear();
  const double r = ((px >> 16) & 0xFF) / 255.0, g = ((px >> 8) & 0xFF) / 255.0, b = (px & 0xFF) / 255.0;
  // Cairo stores colours multiplied by alpha, and dividing undoes that: red 64 with alpha 128
  // gives 0.5. The cap at 1 absorbs rounding.
  return {std::min(1.0, r / a), std::min(1.0, g / a), std::min(1.0, b / a), a};
}

// Writing needs the pixels, so a deferred image is drawn now if it has not been yet.
bool Image::writePNG(const std::string& path) const {
  return cairo_surface_write_to_png(surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::string Image::pngData() const {
  std::string out;
  cairo_surface_write_to_png_stream(surface(), writeChunk, &out);
  return out;
}

}  // namespace ui
