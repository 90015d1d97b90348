// Arbitrary text to the lenient Base64 decoder, and arbitrary bytes through a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Source/shell/KXBase64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  if (auto decoded = KXBase64::decode(text, size)) {
    std::size_t n = size;
    while (n > 0 && text[n - 1] == '=') --n;
    if (decoded->size() != 3 * n / 4) std::abort();
  }
  const std::vector<std::uint8_t> bytes(data, data + size);
  const auto encoded = KXBase64::encode(bytes);
  if (encoded.size() != 4 * ((size + 2) / 3) || KXBase64::decode(encoded) != bytes) std::abort();
  return 0;
}
