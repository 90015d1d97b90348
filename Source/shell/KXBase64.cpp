/*
 * Converts bytes to padded Base64 text and back. Encoding packs three bytes into 24 bits and reads
 * them as four 6-bit indexes into the alphabet; decoding reverses this through a 256-entry table
 * built once on first use. Decoding fails only for a null pointer or a character above 0x7F.
 */
#include "Source/shell/KXBase64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const std::array<std::uint8_t, 256>& decodingTable() {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};  // everything outside the alphabet reads as 0
    for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
    return t;
  }();
  return table;
}

}  // namespace

// Builds the table ahead of the first decode, which would otherwise do it.
void KXBase64::initialize() { (void)decodingTable(); }

std::string KXBase64::encode(const std::uint8_t* bytes, long length) {
  if (bytes == nullptr || length <= 0) return {};
  const std::size_t n = static_cast<std::size_t>(length);
  std::string out;
  out.reserve(4 * ((n + 2) / 3));
  std::size_t i = 0;
  // Written as i + 2 < n because n - 2 would wrap around for an unsigned n below 2.
  for (; i + 2 < n; i += 3) {
    // For the bytes of "Man", v is 0x4D616E, which splits into 19, 22, 5 and 46: "TWFu".
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left fills two characters, the second padded with zero bits: "M" gives 19 and 16, so
  // "TQ==".
  if (n - i == 1) {
    const unsigned v = bytes[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (n - i == 2) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string KXBase64::encode(const std::vector<std::uint8_t>& data) {
  return encode(data.data(), static_cast<long>(data.size()));
}

std::optional<std::vector<std::uint8_t>> KXBase64::decode(const char* characters, std::size_t length) {
  if (characters == nullptr) return std::nullopt;
  std::size_t n = length;
  for (std::size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(characters[i]) > 0x7F) return std::nullopt;
  while (n > 0 && characters[n - 1] == '=') --n;
  const auto& table = decodingTable();
  // Counted without the padding: "TQ==" has n = 2 and gives 1 byte, "TWE=" has n = 3 and gives 2.
  // A lone character gives none.
  const std::size_t total = 3 * n / 4;
  std::vector<std::uint8_t> out;
  out.reserve(total);
  for (std::size_t group = 0; group < n && out.size() < total; group += 4) {
    std::uint8_t v[4] = {0, 0, 0, 0};
    for (std::size_t k = 0; k < 4 && group + k < n; ++k)
      v[k] = table[static_cast<unsigned char>(characters[group + k])];
    const std::uint8_t bytes[3] = {
        static_cast<std::uint8_t>((v[0] << 2) | (v[1] >> 4)),
        static_cast<std::uint8_t>(((v[1] & 0x0F) << 4) | (v[2] >> 2)),
        static_cast<std::uint8_t>(((v[2] & 0x03) << 6) | v[3]),
    };
    // The last group may be short; its missing characters count as 0, and total keeps the bytes
    // made from them out.
    for (std::size_t k = 0; k < 3 && out.size() < total; ++k) out.push_back(bytes[k]);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> KXBase64::decode(std::string_view text) {
  // A default string_view has null data; the empty literal makes it decode to no bytes instead of
  // failing.
  return decode(text.data() == nullptr ? "" : text.data(), text.size());
}
