#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Geometry.h"

namespace ui::text {

// Texts are kept as UTF-8; ranges (as delegates see them) count UTF-16 code units.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);
std::size_t utf16Length(std::string_view utf8);
// Replaces `range` (UTF-16) of `utf8` by `replacement`; the range is clamped to the text.
std::string replacing(std::string_view utf8, Range range, std::string_view replacement);
// The UTF-16 range of the last composed character (a surrogate pair counts as one), or none.
std::optional<Range> lastCharacterRange(std::string_view utf8);
// Splits into code points, each as its own UTF-8 string.
std::u32string codePoints(std::string_view utf8);
std::string fromCodePoint(char32_t cp);

}  // namespace ui::text
