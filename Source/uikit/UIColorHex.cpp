/*
 * Turns hexadecimal text or numbers into opaque colours; the text form is parsed to a number and
 * handed to the numeric form.
 */
#include "Source/uikit/UIColorHex.h"

// Short forms are not expanded: "#FFF" reads as 0x000FFF, a blue. Of eight digits the last six
// count, so "#12345678" gives 0x345678.
ui::Color UIColorHex::colorWithHexString(std::string_view hex) {
  std::uint64_t value = 0;
  for (std::size_t i = 1; i < hex.size(); ++i) {
    const char c = hex[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    // Only the low 24 bits matter; keep the value from overflowing on long input.
    value = ((value << 4) | static_cast<std::uint64_t>(digit)) & 0xFFFFFFFFFFull;
  }
  return colorWithHex(value);
}

// Each byte becomes a fraction of 255: 0x53A318 gives 83, 163 and 24, or about 0.325, 0.639 and
// 0.094.
ui::Color UIColorHex::colorWithHex(std::uint64_t hex) {
  const double r = static_cast<double>((hex >> 16) & 0xFF) / 255.0;
  const double g = static_cast<double>((hex >> 8) & 0xFF) / 255.0;
  const double b = static_cast<double>(hex & 0xFF) / 255.0;
  return ui::Color::rgba(r, g, b, 1.0);
}
