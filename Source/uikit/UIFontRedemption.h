#pragma once

#include <optional>
#include <string>

#include "platform/ui/Font.h"

// The named glyphs of the icon font; the raw value is a one-character string of the private
// use area. The cases run left, right, down, up (not the order of the code points).
enum class IconName { MXLeftCaret, MXRightCaret, MXDownCaret, MXUpCaret };

std::string rawValue(IconName name);
std::optional<IconName> iconNameFromRawValue(const std::string& raw);

// The icon font's name, made once.
class MXIconFontConstants {
 public:
  static const std::string& iconFontName();
};

// The icon font and its caret characters.
class UIFontRedemption {
 public:
  // The icon font at the size. Callers use the answer as a font without checking it, so when
  // the font cannot be loaded this answers the system font (which draws nothing useful).
  static ui::Font MXIconFontWithSize(double size);
  static std::string MXLeftCarotCharater();
  static std::string MXRightCarotCharater();
  static std::string MXDownCarotCharater();
  static std::string MXUpCarotCharater();
};
