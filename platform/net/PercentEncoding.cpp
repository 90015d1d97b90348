/*
 * Encodes text byte by byte, so a multi-byte UTF-8 character becomes several escapes: "é" turns
 * into "%C3%A9".
 */
#include "platform/net/PercentEncoding.h"

namespace net {

std::string percentEncodeUnreserved(std::string_view text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned bytes keep c >> 4 within 0 to 15, the range of the digits table.
  for (const unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

}  // namespace net
