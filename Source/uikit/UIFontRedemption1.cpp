/*
 * Maps the six face cases to font names and loads them at a requested size. Every loader goes from
 * case to name through rawValue() and passes an empty result on to its caller, with no substitute
 * font, unlike the icon font's loader.
 */
#include "Source/uikit/UIFontRedemption1.h"

#include <array>

namespace {
// The order must match FontName, as both lookups use the position as the case. The strings are the
// names handed to the font loader.
constexpr std::array<const char*, 6> kFaces = {"OpenSans",        "OpenSans-Light",  "OpenSans-Semibold",
                                               "OpenSans-Bold",   "OpenSans-Italic", "OpenSansLight-Italic"};
}  // namespace

std::string rawValue(FontName name) { return kFaces[static_cast<std::size_t>(name)]; }

// The match is exact and case-sensitive: "OpenSans-Bold" is found at 3 and gives OpenSansBoldFont,
// while "opensans-bold" gives none.
std::optional<FontName> fontNameFromRawValue(const std::string& raw) {
  for (std::size_t i = 0; i < kFaces.size(); ++i) {
    if (raw == kFaces[i]) return static_cast<FontName>(i);
  }
  return std::nullopt;
}

std::optional<ui::Font> UIFontRedemption1::MTRegularFontWithSize(double size) {
  return ui::Font::named(rawValue(FontName::OpenSansRegularFont), size);
}
std::optional<ui::Font> UIFontRedemption1::MTLightFontWithSize(double size) {
  return ui::Font::named(rawValue(FontName::OpenSansLightFont), size);
}
std::optional<ui::Font> UIFontRedemption1::MTSemiBoldFontWithSize(double size) {
  return ui::Font::named(rawValue(FontName::OpenSansSemiBoldFont), size);
}
std::optional<ui::Font> UIFontRedemption1::MTBoldFontWithSize(double size) {
  return ui::Font::named(rawValue(FontName::OpenSansBoldFont), size);
}
std::optional<ui::Font> UIFontRedemption1::MTItalicFontWithSize(double size) {
  return ui::Font::named(rawValue(FontName::OpenSansItalicFont), size);
}
std::optional<ui::Font> UIFontRedemption1::MTLightItalicFontWithSize(double size) {
  return ui::Font::named(rawValue(FontName::OpenSansLightItalicFont), size);
}
