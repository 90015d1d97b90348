#include "platform/ui/PictureDecoder.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace ui {

namespace {

std::atomic<std::uint64_t> runs{0};
std::mutex lastThreadMutex;
std::thread::id lastThread;

constexpr char kPNGSignature[] = "\x89PNG\r\n\x1a\n";

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

std::uint32_t bigEndian16(std::string_view bytes, std::size_t at) {
  return (std::uint32_t(std::uint8_t(bytes[at])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 1]));
}

std::uint32_t crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (char byte : bytes) c = table[(c ^ std::uint8_t(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::optional<PictureDecoder::Header> pngHeader(std::string_view bytes) {
  // The signature, then the IHDR chunk: length 13, type, width, height.
  if (bytes.size() < 24 || bigEndian32(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  PictureDecoder::Header header{PictureDecoder::Format::PNG, bigEndian32(bytes, 16), bigEndian32(bytes, 20)};
  if (header.width == 0 || header.height == 0) return std::nullopt;
  return header;
}

// Every chunk whole with its checksum, from IHDR to IEND: a cut-off or damaged PNG is refused
// before the decoder, which would make a picture of whatever rows it got.
bool pngIsWhole(std::string_view bytes) {
  std::size_t at = 8;
  bool first = true;
  while (at + 12 <= bytes.size()) {
    const std::uint32_t length = bigEndian32(bytes, at);
    if (length > bytes.size() - at - 12) return false;
    const std::string_view typeAndData = bytes.substr(at + 4, 4 + std::size_t(length));
    if (crc32(typeAndData) != bigEndian32(bytes, at + 8 + length)) return false;
    const std::string_view type = typeAndData.substr(0, 4);
    if (first && type != "IHDR") return false;
    first = false;
    if (type == "IEND") return true;
    at += 12 + std::size_t(length);
  }
  return false;
}

std::optional<PictureDecoder::Header> jpegHeader(std::string_view bytes) {
  // Segments from the start marker to the first frame header, which holds the height and the
  // width.
  std::size_t at = 2;
  while (at < bytes.size()) {
    if (std::uint8_t(bytes[at]) != 0xFF) return std::nullopt;
    while (at < bytes.size() && std::uint8_t(bytes[at]) == 0xFF) ++at;  // fill bytes
    if (at >= bytes.size()) return std::nullopt;
    const std::uint8_t marker = std::uint8_t(bytes[at++]);
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;        // image data before a frame
    if (at + 2 > bytes.size()) return std::nullopt;
    const std::uint32_t length = bigEndian16(bytes, at);
    if (length < 2 || at + length > bytes.size()) return std::nullopt;
    // Arithmetic coding (its conditioning tables, DAC) is refused: fed in pieces, as the loader
    // feeds it, the decoder can loop for ever on damaged data.
    if (marker == 0xCC) return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Huffman-coded baseline, extended and progressive frames only; arithmetic, lossless and
      // hierarchical ones are refused (rare, and see above).
      if (marker > 0xC2) return std::nullopt;
      if (length < 7) return std::nullopt;
      PictureDecoder::Header header{PictureDecoder::Format::JPEG, bigEndian16(bytes, at + 5), bigEndian16(bytes, at + 3)};
      if (header.width == 0 || header.height == 0) return std::nullopt;
      return header;
    }
    at += length;
  }
  return std::nullopt;
}

// What the decoder reports while it runs: its size, checked again against the header's, and
// which rows it filled.
struct Progress {
  PictureDecoder::Header header;
  bool sizeDiffers = false;
  std::vector<bool> rows;
};

void sizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* progress = static_cast<Progress*>(data);
  if (width <= 0 || height <= 0 || std::uint32_t(width) != progress->header.width ||
      std::uint32_t(height) != progress->header.height) {
    progress->sizeDiffers = true;
    gdk_pixbuf_loader_set_size(loader, 1, 1);
  }
}

void areaUpdated(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data) {
  auto& rows = static_cast<Progress*>(data)->rows;
  for (gint row = std::max(0, y); row < y + height && row < gint(rows.size()); ++row) rows[std::size_t(row)] = true;
}

PictureDecoder::Decoded pixelsOf(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) && channels == 4;
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      (channels != 3 && channels != 4)) {
    return PictureDecoder::Failure::Undecodable;
  }
  PictureDecoder::Pixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.alpha = alpha;
  const int outChannels = pixels.channels();
  pixels.bytes.resize(std::size_t(width) * std::size_t(height) * std::size_t(outChannels));
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* in = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    const guchar* src = in + std::ptrdiff_t(y) * stride;
    std::uint8_t* dst = pixels.bytes.data() + std::size_t(y) * std::size_t(width) * std::size_t(outChannels);
    if (channels == outChannels) {
      std::memcpy(dst, src, std::size_t(width) * std::size_t(channels));
    } else {
      for (int x = 0; x < width; ++x, src += channels, dst += outChannels) std::memcpy(dst, src, 3);
    }
  }
  return pixels;
}

}  // namespace

std::optional<PictureDecoder::Format> PictureDecoder::formatOf(std::string_view bytes) {
  if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view(kPNGSignature, 8)) return Format::PNG;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xff\xd8\xff") return Format::JPEG;
  return std::nullopt;
}

std::optional<PictureDecoder::Header> PictureDecoder::readHeader(std::string_view bytes) {
  const auto format = formatOf(bytes);
  if (!format) return std::nullopt;
  return *format == Format::PNG ? pngHeader(bytes) : jpegHeader(bytes);
}

bool PictureDecoder::fits(const Header& header, const Limits& limits) {
  return header.width <= limits.maximumSide && header.height <= limits.maximumSide &&
         std::uint64_t(header.width) * std::uint64_t(header.height) <= limits.maximumPixels;
}

PictureDecoder::Decoded PictureDecoder::decode(std::string_view bytes, const Limits& limits) {
  const auto format = formatOf(bytes);
  if (!format) return Failure::NotAnImage;
  if (bytes.size() > limits.maximumBytes) return Failure::TooLarge;
  const auto header = readHeader(bytes);
  if (!header) return Failure::Undecodable;
  if (!fits(*header, limits)) return Failure::TooLarge;
  if (*format == Format::PNG && !pngIsWhole(bytes)) return Failure::Undecodable;
  // The JPEG decoder fills a cut-off picture with grey; one without its end marker is refused
  // instead. (Inside the compressed data a 0xFF is always followed by 0x00 or a restart marker.)
  if (*format == Format::JPEG && bytes.find("\xff\xd9", 2) == std::string_view::npos) return Failure::Undecodable;

  ++runs;
  {
    std::lock_guard lock(lastThreadMutex);
    lastThread = std::this_thread::get_id();
  }
  GError* error = nullptr;
  std::unique_ptr<GdkPixbufLoader, void (*)(gpointer)> loader(
      gdk_pixbuf_loader_new_with_type(*format == Format::PNG ? "png" : "jpeg", &error), g_object_unref);
  if (!loader) {
    if (error) g_error_free(error);
    return Failure::Undecodable;
  }
  Progress progress{*header, false, {}};
  // The rows a PNG's decoder filled; a JPEG decoder reports its rows in its own way.
  if (*format == Format::PNG) progress.rows.assign(header->height, false);
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(sizePrepared), &progress);
  if (*format == Format::PNG) g_signal_connect(loader.get(), "area-updated", G_CALLBACK(areaUpdated), &progress);
  bool ok = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                    &error) != FALSE;
  if (error) {
    g_error_free(error);
    error = nullptr;
  }
  // Closed in every case, so the loader lets go of what it holds.
  ok = (gdk_pixbuf_loader_close(loader.get(), &error) != FALSE) && ok;
  if (error) g_error_free(error);
  if (progress.sizeDiffers) return Failure::Undecodable;
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;  // owned by the loader
  if (!pixbuf || std::uint32_t(gdk_pixbuf_get_width(pixbuf)) != header->width ||
      std::uint32_t(gdk_pixbuf_get_height(pixbuf)) != header->height) {
    return Failure::Undecodable;
  }
  for (bool filled : progress.rows) {
    if (!filled) return Failure::Undecodable;
  }
  return pixelsOf(pixbuf);
}

PictureDecoder::Decoded PictureDecoder::decodeFile(const std::filesystem::path& path, const Limits& limits) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Failure::Undecodable;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Failure::Undecodable;
  }
  // Read up to one byte past the limit: enough to know it is over.
  std::string bytes;
  bytes.resize(std::min<std::size_t>(limits.maximumBytes + 1, std::size_t(std::max<off_t>(info.st_size, 0)) + 1));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  bytes.resize(got);
  if (got > limits.maximumBytes) return formatOf(bytes) ? Decoded(Failure::TooLarge) : Decoded(Failure::NotAnImage);
  return decode(bytes, limits);
}

std::uint64_t PictureDecoder::decoderRuns() { return runs.load(); }

std::thread::id PictureDecoder::lastDecodingThread() {
  std::lock_guard lock(lastThreadMutex);
  return lastThread;
}

}  // namespace ui
