/*
 * Formats a colour as hex text, with the alpha byte left off when it is opaque, for strings and
 * streams alike.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

std::string Color::description() const {
  // Clamping keeps each component to two hex digits; 0.5 becomes 127.5, rounds to 128 and prints
  // as 80.
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  char buf[16];
  if (alpha >= 1.0) {
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(red), byte(green), byte(blue));
  } else {
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(red), byte(green), byte(blue),
                  byte(alpha));
  }
  return buf;
}

std::ostream& operator<<(std::ostream& out, const Color& c) { return out << c.description(); }

}  // namespace ui
