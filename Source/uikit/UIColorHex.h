#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui/Color.h"

// Colours from hexadecimal values.
class UIColorHex {
 public:
  // "#RRGGBB": the first character is skipped whatever it is, the rest read as one base-16
  // number up to the first character that is not a hexadecimal digit (none reads as 0, black).
  static ui::Color colorWithHexString(std::string_view hex);
  // 0xRRGGBB; bits above 23 are ignored; alpha 1.
  static ui::Color colorWithHex(std::uint64_t hex);
};
