#pragma once

#include <ostream>
#include <string>

namespace ui {

// An sRGB colour with alpha, each component in 0...1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static Color rgba(double r, double g, double b, double a = 1.0) { return {r, g, b, a}; }
  static Color white(double w, double a) { return {w, w, w, a}; }
  static Color clear() { return {0, 0, 0, 0}; }
  static Color white() { return {1, 1, 1, 1}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color gray() { return {0.5, 0.5, 0.5, 1}; }
  static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
  static Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }

  Color withAlpha(double a) const { return {red, green, blue, a}; }
  bool isClear() const { return alpha <= 0; }
  // "#RRGGBB" or "#RRGGBBAA" when not opaque; for logs and test messages.
  std::string description() const;
  bool operator==(const Color&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Color& c);

}  // namespace ui
