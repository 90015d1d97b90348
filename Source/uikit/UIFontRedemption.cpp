/*
 * Maps the icon cases to glyph strings and back, and supplies the font that draws them. A caret
 * string shows as intended only in a label that uses this icon font.
 */
#include "Source/uikit/UIFontRedemption.h"

#include <array>

namespace {
// U+E60B, U+E60C, U+E60A, U+E60D in case order.
constexpr std::array<const char*, 4> kGlyphs = {"\xEE\x98\x8B", "\xEE\x98\x8C", "\xEE\x98\x8A", "\xEE\x98\x8D"};
}  // namespace

// The case's position is the index, so kGlyphs must keep the order of IconName: MXDownCaret is 2
// and gives U+E60A.
std::string rawValue(IconName name) { return kGlyphs[static_cast<std::size_t>(name)]; }

std::optional<IconName> iconNameFromRawValue(const std::string& raw) {
  // Compares whole strings, so a glyph with anything added matches no case.
  for (std::size_t i = 0; i < kGlyphs.size(); ++i) {
    if (raw == kGlyphs[i]) return static_cast<IconName>(i);
  }
  return std::nullopt;
}

const std::string& MXIconFontConstants::iconFontName() {
  static const std::string name = "merchant-icons";
  return name;
}

ui::Font UIFontRedemption::MXIconFontWithSize(double size) {
  if (auto f = ui::Font::named(MXIconFontConstants::iconFontName(), size)) return *f;
  return ui::Font::systemFont(size);
}

std::string UIFontRedemption::MXLeftCarotCharater() { return rawValue(IconName::MXLeftCaret); }
std::string UIFontRedemption::MXRightCarotCharater() { return rawValue(IconName::MXRightCaret); }
std::string UIFontRedemption::MXDownCarotCharater() { return rawValue(IconName::MXDownCaret); }
std::string UIFontRedemption::MXUpCarotCharater() { return rawValue(IconName::MXUpCaret); }
