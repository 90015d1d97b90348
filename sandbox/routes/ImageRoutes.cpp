// Images the screens load by URL: deal pictures made at first request (PNG or JPEG by the
// name's extension, the colours drawn from the name so each deal looks its own), and broken
// answers for the clients' failure paths: a cut-off JPEG, PNG-looking bytes that are not an
// image, and a web page under an image's name. Large pictures too, for the clients' work on
// costly ones: a 4096 x 4096 progressive JPEG with a photograph's grain.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "sandbox/Server.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

std::uint32_t nameHash(const std::string& name) {
  std::uint32_t h = 2166136261u;  // FNV-1a: stable across runs and machines
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

// "png", "jpeg" or nothing for a name that is not an image's.
std::optional<std::string> formatOf(const std::string& name) {
  auto ends = [&](const std::string& suffix) {
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (ends(".png")) return "png";
  if (ends(".jpg") || ends(".jpeg")) return "jpeg";
  return std::nullopt;
}

// A picture: a diagonal blend of two colours taken from the name, with a light disc.
std::optional<std::string> makePicture(const std::string& name, const std::string& format) {
  std::unique_ptr<GdkPixbuf, void (*)(gpointer)> pixbuf(
      gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kWidth, kHeight), g_object_unref);
  if (!pixbuf) return std::nullopt;
  const std::uint32_t h = nameHash(name);
  const int r0 = 40 + int(h & 0x7f), g0 = 40 + int((h >> 7) & 0x7f), b0 = 40 + int((h >> 14) & 0x7f);
  const int r1 = 255 - r0 / 2, g1 = 255 - g0 / 2, b1 = 255 - b0 / 2;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  const double cx = kWidth * 0.68, cy = kHeight * 0.42, radius = kHeight * 0.28;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double t = (double(x) / kWidth + double(y) / kHeight) / 2;
      int r = int(r0 + (r1 - r0) * t), g = int(g0 + (g1 - g0) * t), b = int(b0 + (b1 - b0) * t);
      if (std::hypot(x - cx, y - cy) < radius) {
        r = (r + 255 * 3) / 4;
        g = (g + 255 * 3) / 4;
        b = (b + 230 * 3) / 4;
      }
      guchar* p = pixels + y * stride + x * 3;
      p[0] = guchar(r);
      p[1] = guchar(g);
      p[2] = guchar(b);
    }
  }
  gchar* buffer = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  const bool saved = format == "jpeg"
                         ? gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &length, "jpeg", &error, "quality", "85",
                                                     nullptr)
                         : gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &length, "png", &error, nullptr);
  if (error) g_error_free(error);
  if (!saved || !buffer) return std::nullopt;
  std::string bytes(buffer, length);
  g_free(buffer);
  return bytes;
}

// Made once per name and kept: every answer for a name is the same bytes.
struct PictureCache {
  std::mutex mutex;
  std::map<std::string, std::string> made;
};

std::optional<std::string> picture(const std::string& name, const std::string& format) {
  // Never destroyed: a server thread may still answer while the process exits.
  alignas(PictureCache) static unsigned char storage[sizeof(PictureCache)];
  static PictureCache* const cache = ::new (static_cast<void*>(storage)) PictureCache();
  auto& made = cache->made;
  std::lock_guard lock(cache->mutex);
  if (auto it = made.find(name); it != made.end()) return it->second;
  auto bytes = makePicture(name, format);
  if (bytes) made.emplace(name, *bytes);
  return bytes;
}

void dealImage(Call& call, Reply& reply) {
  const std::string& name = call.arg("name");
  const auto format = formatOf(name);
  if (!format) {
    reply.error(404, "not_found");
    return;
  }
  auto bytes = picture(name, *format);
  if (!bytes) {
    reply.error(500, "internal_error");
    return;
  }
  reply.status = 200;
  reply.body = std::move(*bytes);
  reply.contentType = *format == "png" ? "image/png" : "image/jpeg";
  reply.headers.emplace_back("Cache-Control", "max-age=86400");
}

constexpr int kLargeSide = 4096;

// Grain on a blend, so that the picture weighs what a photograph of its size does (a few MiB)
// and costs its decoder as much. Progressive, as large pictures on the web mostly are.
std::string makeLargePicture() {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kLargeSide;
  info.image_height = kLargeSide;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::string row(std::size_t(kLargeSide) * 3, '\0');
  std::uint32_t state = 2463534242u;
  while (info.next_scanline < info.image_height) {
    const unsigned y = info.next_scanline;
    for (int x = 0; x < kLargeSide; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int grain = int(state & 0x3f) - 32;
      auto channel = [&](int base) { return char(std::clamp(base + grain, 0, 255)); };
      row[std::size_t(x) * 3] = channel(int(x * 200 / kLargeSide) + 30);
      row[std::size_t(x) * 3 + 1] = channel(int(y * 200 / kLargeSide) + 30);
      row[std::size_t(x) * 3 + 2] = channel(140);
    }
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row.data())};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

// Made once, at first request (a second or so), then the same bytes for every name. Never
// destroyed: a server thread may still answer while the process exits.
const std::string& largePicture() {
  alignas(std::string) static unsigned char storage[sizeof(std::string)];
  static const std::string* const bytes = ::new (static_cast<void*>(storage)) std::string(makeLargePicture());
  return *bytes;
}

void largeImage(Call& call, Reply& reply) {
  if (formatOf(call.arg("name")) != std::optional<std::string>("jpeg")) {
    reply.error(404, "not_found");
    return;
  }
  reply.status = 200;
  reply.body = largePicture();
  reply.contentType = "image/jpeg";
  reply.headers.emplace_back("Cache-Control", "max-age=86400");
}

void brokenImage(Call& call, Reply& reply) {
  const std::string& name = call.arg("name");
  reply.status = 200;
  if (name == "truncated.jpg") {
    // The first part of a real picture: the decoder starts and then runs out.
    auto bytes = picture("truncated-source.jpg", "jpeg");
    reply.body = bytes ? bytes->substr(0, bytes->size() / 3) : std::string("\xff\xd8\xff");
    reply.contentType = "image/jpeg";
  } else if (name == "garbage.png") {
    reply.body.assign("\x89PNG\r\n\x1a\n", 8);
    reply.body.append(512, '\x5a');
    reply.contentType = "image/png";
  } else if (name == "page.jpg") {
    reply.body = "<!DOCTYPE html><html><body>Moved</body></html>";
    reply.contentType = "text/html";
  } else {
    reply.error(404, "not_found");
  }
}

}  // namespace

void registerImageRoutes(Server& server) {
  const Server::RouteOptions open{Server::Access::Public, false};
  server.route("GET", "images/deals/{name}", open, dealImage);
  server.route("GET", "images/broken/{name}", open, brokenImage);
  server.route("GET", "images/large/{name}", open, largeImage);
}

}  // namespace sandbox
