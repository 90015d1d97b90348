#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace ui {

enum class TextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };
enum class LineBreakMode { WordWrap = 0, CharWrap = 1, Clip = 2, TruncateHead = 3,
                           TruncateTail = 4, TruncateMiddle = 5 };

// Underline styles (bit flags as the platform's: single = 1, dot pattern = 0x100).
namespace UnderlineStyle {
inline constexpr int None = 0;
inline constexpr int Single = 1;
inline constexpr int Thick = 2;
inline constexpr int Double = 9;
inline constexpr int PatternDot = 0x100;
}  // namespace UnderlineStyle

// Attributes of a run of text; unset ones fall back to the view's.
struct TextAttributes {
  std::optional<Font> font;
  std::optional<Color> foregroundColor;
  std::optional<Color> backgroundColor;
  int underlineStyle = UnderlineStyle::None;
  std::optional<Color> underlineColor;
  std::optional<Color> shadowColor;
  // A line through the text (UnderlineStyle values: single, thick, double), in its own colour
  // or the text's.
  int strikethroughStyle = UnderlineStyle::None;
  std::optional<Color> strikethroughColor;
  bool operator==(const TextAttributes&) const = default;
};

// A text with attributes over UTF-16 ranges.
class AttributedString {
 public:
  struct Run {
    std::size_t location = 0;  // UTF-16
    std::size_t length = 0;
    TextAttributes attributes;
    bool operator==(const Run&) const = default;
  };
  AttributedString() = default;
  explicit AttributedString(std::string text, TextAttributes attributes = {});
  const std::string& string() const { return text_; }
  std::size_t length() const;  // UTF-16
  // Applies the set members of `attributes` over the range.
  void addAttributes(const TextAttributes& attributes, std::size_t location, std::size_t length);
  void append(const AttributedString& other);
  // The part over a UTF-16 range (clamped to the text), with its attributes.
  AttributedString attributedSubstring(std::size_t location, std::size_t length) const;
  const std::vector<Run>& runs() const { return runs_; }
  // The attributes in effect at a UTF-16 index.
  TextAttributes attributesAt(std::size_t index) const;
  bool operator==(const AttributedString&) const = default;

 private:
  std::string text_;
  std::vector<Run> runs_;
};

}  // namespace ui
