/*
 * Turns styled runs into attributed text, keeping their order and skipping empty ones. For each
 * run it derives a face name from the family and emphasis, then resolves the font, colour and line
 * styles. Family names are reduced to lower-case letters and digits first, so spelling variants
 * match the same weight words.
 */
#include "Source/uikit/KVAttributedText.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/ui/Font.h"

namespace {

// "Open Sans", "open-sans", "OpenSans-Regular" all read "opensansregular".
std::string squeezed(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Accepts only "#RRGGBB"; anything else gives nullopt, which lets the caller fall back to its own
// colours. "#FF8000" becomes 255, 128, 0, and so about 1.0, 0.5, 0.0.
std::optional<ui::Color> parseHex(const std::optional<std::string>& hex) {
  if (!hex || hex->size() != 7 || (*hex)[0] != '#') return std::nullopt;
  int v[3];
  for (int i = 0; i < 3; ++i) {
    const std::string part = hex->substr(1 + 2 * i, 2);
    // Both characters are checked first because stoi throws when it finds no digits and would
    // quietly read "1g" as 1.
    if (!std::all_of(part.begin(), part.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
      return std::nullopt;
    v[i] = std::stoi(part, nullptr, 16);
  }
  return ui::Color::rgba(v[0] / 255.0, v[1] / 255.0, v[2] / 255.0);
}

}  // namespace

std::string KVAttributedText::faceName(const std::string& family, bool bold, bool italic) {
  const std::string key = squeezed(family);
  enum class Weight { Light, Regular, Semibold, Bold } weight = Weight::Regular;
  // The order matters: "semibold" contains "bold", so it must be tested before it.
  if (key.find("light") != std::string::npos) weight = Weight::Light;
  else if (key.find("semibold") != std::string::npos) weight = Weight::Semibold;
  else if (key.find("bold") != std::string::npos) weight = Weight::Bold;
  if (key.find("italic") != std::string::npos) italic = true;
  // Only the application's own faces: any other family is read as Open Sans.
  if (bold || weight == Weight::Bold) return "OpenSans-Bold";
  if (weight == Weight::Semibold) return "OpenSans-Semibold";
  if (weight == Weight::Light) return italic ? "OpenSansLight-Italic" : "OpenSans-Light";
  return italic ? "OpenSans-Italic" : "OpenSans";
}

ui::AttributedString KVAttributedText::fromStyledText(const KVStyledText& text, const ui::Color& textColor,
                                                      const ui::Color& linkColor) {
  ui::AttributedString out;
  for (const auto& run : text.runs()) {
    if (run.text.empty()) continue;
    const auto& style = run.style;
    ui::TextAttributes attributes;
    const double size = style.pointSize > 0 ? style.pointSize : 12;
    attributes.font = ui::Font::named(faceName(style.fontName, style.bold, style.italic), size);
    // The system font stands in when the named face can't be had; bold is kept, italic is not.
    if (!attributes.font) attributes.font = style.bold ? ui::Font::boldSystemFont(size) : ui::Font::systemFont(size);
    const auto own = parseHex(style.color);
    // The run's own valid colour wins, then the link colour, then the text colour.
    attributes.foregroundColor = own ? *own : style.link ? linkColor : textColor;
    if (style.underline) attributes.underlineStyle = ui::UnderlineStyle::Single;
    if (style.strikethrough) attributes.strikethroughStyle = ui::UnderlineStyle::Single;
    out.append(ui::AttributedString(run.text, attributes));
  }
  return out;
}
