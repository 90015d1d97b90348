#pragma once

#include <optional>
#include <string>

#include "platform/ui/Font.h"

// The six faces of the application's text font, in this order; the raw value is the face name.
enum class FontName { OpenSansRegularFont, OpenSansLightFont, OpenSansSemiBoldFont, OpenSansBoldFont,
                      OpenSansItalicFont, OpenSansLightItalicFont };

// The face name of a case.
std::string rawValue(FontName name);
// The case whose face name is exactly the text; none for any other text.
std::optional<FontName> fontNameFromRawValue(const std::string& raw);

// The application's text faces at a size in points; none when the face is not available.
class UIFontRedemption1 {
 public:
  static std::optional<ui::Font> MTRegularFontWithSize(double size);
  static std::optional<ui::Font> MTLightFontWithSize(double size);
  static std::optional<ui::Font> MTSemiBoldFontWithSize(double size);
  static std::optional<ui::Font> MTBoldFontWithSize(double size);
  static std::optional<ui::Font> MTItalicFontWithSize(double size);
  static std::optional<ui::Font> MTLightItalicFontWithSize(double size);
};
