#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace ui {

// Reads PNG and JPEG pictures that come from outside (answers, files) within fixed bounds. The
// format is told by the first bytes only, never by a name or a content type; the dimensions are
// read from the header before anything is decoded, so a picture over the limits is refused
// without its pixels ever being allocated. A PNG must be whole (every chunk present with its
// checksum, up to its end chunk) and must fill every row; a JPEG must carry its end marker and
// decode without the decoder's warnings about cut or damaged data. The work is bounded too: a
// progressive JPEG of more scans than the limit is refused as soon as the decoder reaches it.
// Any thread.
class PictureDecoder {
 public:
  enum class Format { PNG, JPEG };
  // TooCostly: within the bytes and pixels allowed, but made to cost far more work than any
  // real picture of its size (a progressive JPEG of too many scans). Stopped: the caller's stop
  // check said so.
  enum class Failure { NotAnImage, TooLarge, Undecodable, TooCostly, Stopped };
  // Asked between steps of a decode (a JPEG's row of blocks in a scan, or an output row; a
  // PNG's piece of data): true ends it there. Called on the decoding thread.
  using StopCheck = std::function<bool()>;

  struct Limits {
    std::size_t maximumBytes = 16u << 20;
    std::uint64_t maximumPixels = 16u << 20;  // width × height
    std::uint32_t maximumSide = 16384;
    // Scans of a progressive JPEG: each costs a pass over the picture's data.
    int maximumScans = 64;
  };

  struct Header {
    Format format = Format::PNG;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };

  // 8 bits per channel, rows without padding: RGB, or RGBA when `alpha`.
  struct Pixels {
    int width = 0;
    int height = 0;
    bool alpha = false;
    std::vector<std::uint8_t> bytes;
    int channels() const { return alpha ? 4 : 3; }
  };

  using Decoded = std::variant<Pixels, Failure>;

  // The format by the first bytes; none for anything but PNG and JPEG.
  static std::optional<Format> formatOf(std::string_view bytes);
  // The format and the dimensions, from the header alone; none when the header is not whole.
  static std::optional<Header> readHeader(std::string_view bytes);
  // Whether a header's dimensions are within the limits.
  static bool fits(const Header& header, const Limits& limits);

  static Decoded decode(std::string_view bytes, const Limits& limits, const StopCheck& stop = {});
  // A file, read only up to the byte limit (a regular file; a link is not followed).
  static Decoded decodeFile(const std::filesystem::path& path, const Limits& limits);
  // What can be told of a file without decoding it (its kind, its size, its header, read from
  // its first bytes): the failure decodeFile would surely end in, else nothing.
  static std::optional<Failure> checkFile(const std::filesystem::path& path, const Limits& limits);

  // How many pictures were handed to the decoding library in this process (tests).
  static std::uint64_t decoderRuns();
  // Steps of decoding done in this process, as the stop check counts them (tests).
  static std::uint64_t stepsDone();
  // The thread of the last such run (tests).
  static std::thread::id lastDecodingThread();
};

}  // namespace ui
