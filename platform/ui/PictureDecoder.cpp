#include "platform/ui/PictureDecoder.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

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
std::atomic<std::uint64_t> steps{0};

// A PNG is handed to its decoder in pieces of this size, the stop check asked between them.
constexpr std::size_t kPNGPiece = 64u << 10;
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

// The JPEG decoder, driven directly rather than through the pixbuf loader: fed in pieces, that
// loader shows a progressive picture again after every scan, so each scan costs a pass over the
// whole picture; read at once, a scan costs only its own data. libjpeg reports through these
// hooks, and every way out of a hook jumps back to decodeJPEG: nothing between owns anything
// that a jump would skip the release of.
struct JpegSession {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  int maximumScans = 0;
  const PictureDecoder::StopCheck* stop = nullptr;
  // What is decoded, kept here (whose address the decoder holds) rather than in the decoding
  // function's own variables, which a jump may leave undefined.
  PictureDecoder::Pixels pixels;
  std::vector<std::uint8_t> cmykRow;
  // Set before a jump and read after it.
  volatile PictureDecoder::Failure failure = PictureDecoder::Failure::Undecodable;
};

JpegSession& sessionOf(j_common_ptr info) { return *static_cast<JpegSession*>(info->client_data); }

[[noreturn]] void jpegFailed(j_common_ptr info) { std::longjmp(sessionOf(info).jump, 1); }

// A warning about the data (cut short, damaged, out of order) refuses the picture, as a PNG
// with a bad checksum is refused: the decoder would show grey or garbage in its place. Trace
// messages and the harmless warnings (an unknown revision or colour transform, a bad colour
// profile, which is not read) are ignored.
void jpegMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC:
      return;
    default:
      std::longjmp(sessionOf(info).jump, 1);
  }
}

// Called as the decoder goes through the data. A progressive picture is read scan by scan, and
// each scan costs a pass over the picture: more scans than any encoder writes (the standard
// progressions use ten or fewer) is a picture made to cost, refused before it does.
// The same hook is where a decode nobody waits for any more stops: the decoder calls it for
// each row of blocks of each scan, and for each row it puts out.
void jpegProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  auto& session = sessionOf(info);
  ++steps;
  if (decompress->input_scan_number > session.maximumScans) {
    session.failure = PictureDecoder::Failure::TooCostly;
    std::longjmp(session.jump, 1);
  }
  if (*session.stop && (*session.stop)()) {
    session.failure = PictureDecoder::Failure::Stopped;
    std::longjmp(session.jump, 1);
  }
}

// CMYK as Adobe writes it (inverted) or as others do, to RGB.
void cmykToRGB(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels, bool inverted) {
  for (std::size_t i = 0; i < pixels; ++i, in += 4, out += 3) {
    const unsigned k = inverted ? in[3] : 255u - in[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = inverted ? in[c] : 255u - in[c];
      out[c] = std::uint8_t(ink * k / 255u);
    }
  }
}

PictureDecoder::Decoded decodeJPEG(std::string_view bytes, const PictureDecoder::Header& header, int maximumScans,
                                   const PictureDecoder::StopCheck& stop) {
  JpegSession session;
  session.maximumScans = maximumScans;
  session.stop = &stop;
  session.info.err = jpeg_std_error(&session.errors);
  session.errors.error_exit = jpegFailed;
  session.errors.emit_message = jpegMessage;
  session.progress.progress_monitor = jpegProgress;
  session.info.client_data = &session;
  if (setjmp(session.jump) != 0) {
    jpeg_destroy_decompress(&session.info);
    return PictureDecoder::Failure(session.failure);
  }
  jpeg_create_decompress(&session.info);
  session.info.progress = &session.progress;
  jpeg_mem_src(&session.info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&session.info, TRUE);
  // The frame the decoder read is the one the limits were checked on.
  if (session.info.image_width != header.width || session.info.image_height != header.height) {
    jpeg_destroy_decompress(&session.info);
    return PictureDecoder::Failure::Undecodable;
  }
  const bool cmyk = session.info.jpeg_color_space == JCS_CMYK || session.info.jpeg_color_space == JCS_YCCK;
  const bool inverted = cmyk && session.info.saw_Adobe_marker;
  session.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&session.info);
  if (session.info.output_width != header.width || session.info.output_height != header.height ||
      session.info.output_components != (cmyk ? 4 : 3)) {
    jpeg_destroy_decompress(&session.info);
    return PictureDecoder::Failure::Undecodable;
  }
  // The rows grow as they are decoded: a picture whose data ends early costs only what it held.
  auto& pixels = session.pixels;
  pixels.width = int(header.width);
  pixels.height = int(header.height);
  const std::size_t stride = std::size_t(header.width) * 3;
  pixels.bytes.reserve(stride * header.height);
  if (cmyk) session.cmykRow.resize(std::size_t(header.width) * 4);
  while (session.info.output_scanline < session.info.output_height) {
    pixels.bytes.resize(pixels.bytes.size() + stride);
    std::uint8_t* out = pixels.bytes.data() + pixels.bytes.size() - stride;
    JSAMPROW row = cmyk ? session.cmykRow.data() : out;
    if (jpeg_read_scanlines(&session.info, &row, 1) != 1) {
      jpeg_destroy_decompress(&session.info);
      return PictureDecoder::Failure::Undecodable;
    }
    if (cmyk) cmykToRGB(session.cmykRow.data(), out, header.width, inverted);
  }
  // Reads on to the end marker: a warning about what follows the last row still refuses.
  jpeg_finish_decompress(&session.info);
  jpeg_destroy_decompress(&session.info);
  return std::move(pixels);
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

PictureDecoder::Decoded PictureDecoder::decode(std::string_view bytes, const Limits& limits, const StopCheck& stop) {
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

  if (stop && stop()) return Failure::Stopped;
  ++runs;
  {
    std::lock_guard lock(lastThreadMutex);
    lastThread = std::this_thread::get_id();
  }
  if (*format == Format::JPEG) return decodeJPEG(bytes, *header, limits.maximumScans, stop);
  GError* error = nullptr;
  std::unique_ptr<GdkPixbufLoader, void (*)(gpointer)> loader(
      gdk_pixbuf_loader_new_with_type("png", &error), g_object_unref);
  if (!loader) {
    if (error) g_error_free(error);
    return Failure::Undecodable;
  }
  Progress progress{*header, false, {}};
  // The rows the decoder filled.
  progress.rows.assign(header->height, false);
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(sizePrepared), &progress);
  g_signal_connect(loader.get(), "area-updated", G_CALLBACK(areaUpdated), &progress);
  bool ok = true, stopped = false;
  for (std::size_t at = 0; ok && at < bytes.size(); at += kPNGPiece) {
    ++steps;
    if (stop && stop()) {
      stopped = true;
      break;
    }
    const std::size_t length = std::min(kPNGPiece, bytes.size() - at);
    ok = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data() + at), length,
                                 &error) != FALSE;
    if (error) {
      g_error_free(error);
      error = nullptr;
    }
  }
  // Closed in every case, so the loader lets go of what it holds.
  ok = (gdk_pixbuf_loader_close(loader.get(), &error) != FALSE) && ok;
  if (error) g_error_free(error);
  if (stopped) return Failure::Stopped;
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

namespace {

// Up to `most` bytes of a regular file (a link is not followed, a pipe or device is never read),
// and whether the file ended within them; none when it cannot be read.
std::optional<std::pair<std::string, bool>> readStart(const std::filesystem::path& path, std::size_t most) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // Read up to one byte past `most`: enough to know there is more.
  std::string bytes;
  bytes.resize(std::min<std::size_t>(most + 1, std::size_t(std::max<off_t>(info.st_size, 0)) + 1));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  bytes.resize(got);
  const bool whole = got <= most;
  if (!whole) bytes.resize(most);
  return std::make_pair(std::move(bytes), whole);
}

}  // namespace

PictureDecoder::Decoded PictureDecoder::decodeFile(const std::filesystem::path& path, const Limits& limits) {
  auto read = readStart(path, limits.maximumBytes);
  if (!read) return Failure::Undecodable;
  auto& [bytes, whole] = *read;
  if (!whole) return formatOf(bytes) ? Decoded(Failure::TooLarge) : Decoded(Failure::NotAnImage);
  return decode(bytes, limits);
}

std::optional<PictureDecoder::Failure> PictureDecoder::checkFile(const std::filesystem::path& path,
                                                                 const Limits& limits) {
  // Headers sit at the start; a JPEG's may follow some metadata segments.
  constexpr std::size_t kHeaderBytes = 256u << 10;
  auto read = readStart(path, std::min(kHeaderBytes, limits.maximumBytes));
  if (!read) return Failure::Undecodable;
  const auto& [bytes, whole] = *read;
  if (!formatOf(bytes)) return Failure::NotAnImage;
  if (!whole && limits.maximumBytes <= kHeaderBytes) return Failure::TooLarge;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && std::uint64_t(info.st_size) > limits.maximumBytes) return Failure::TooLarge;
  const auto header = readHeader(bytes);
  if (!header) return whole ? std::optional(Failure::Undecodable) : std::nullopt;
  if (!fits(*header, limits)) return Failure::TooLarge;
  return std::nullopt;
}

std::uint64_t PictureDecoder::decoderRuns() { return runs.load(); }

std::uint64_t PictureDecoder::stepsDone() { return steps.load(); }

std::thread::id PictureDecoder::lastDecodingThread() {
  std::lock_guard lock(lastThreadMutex);
  return lastThread;
}

}  // namespace ui
