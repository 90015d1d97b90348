// Arbitrary bytes from outside to the picture decoder: refused or decoded within the limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "platform/ui/PictureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ui::PictureDecoder::Limits limits;
  limits.maximumPixels = 1u << 20;
  limits.maximumSide = 4096;
  const auto header = ui::PictureDecoder::readHeader(bytes);
  const auto decoded = ui::PictureDecoder::decode(bytes, limits);
  if (const auto* pixels = std::get_if<ui::PictureDecoder::Pixels>(&decoded)) {
    // What decodes had a header within the limits, and is as large as it said.
    if (!header || !ui::PictureDecoder::fits(*header, limits)) std::abort();
    if (std::uint32_t(pixels->width) != header->width || std::uint32_t(pixels->height) != header->height) std::abort();
    if (pixels->bytes.size() != std::size_t(pixels->width) * pixels->height * pixels->channels()) std::abort();
  } else if (header && !ui::PictureDecoder::fits(*header, limits) &&
             std::get<ui::PictureDecoder::Failure>(decoded) != ui::PictureDecoder::Failure::TooLarge) {
    std::abort();
  }
  return 0;
}
