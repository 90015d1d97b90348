#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Base64 codec of the voucher QR codes (RFC 4648, standard alphabet, "=" padding, no line
// breaks). Decoding is lenient: characters outside the alphabet count as "A" (0) and missing
// characters at the end are filled with "A"; only text that is not plain ASCII is refused.
class KXBase64 {
 public:
  // Builds the decoding table (done on first use anyway).
  static void initialize();

  // A negative or zero length gives the empty text.
  static std::string encode(const std::uint8_t* bytes, long length);
  static std::string encode(const std::vector<std::uint8_t>& data);

  // Nothing for characters outside ASCII.
  static std::optional<std::vector<std::uint8_t>> decode(const char* characters, std::size_t length);
  static std::optional<std::vector<std::uint8_t>> decode(std::string_view text);
};
