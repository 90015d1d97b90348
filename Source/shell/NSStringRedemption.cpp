/*
 * Turns HTML into styled text in one forward pass. Input is first made valid UTF-8, then a Reader
 * alternates between the text before a "<" and the markup that starts there. Opening tags push a
 * style and closing tags pop it; text has its character references decoded, controls removed and
 * white space folded, and is then gathered into runs of one style. Depth, number of runs and
 * output size are all bounded, and malformed markup is skipped or read as text instead of failing.
 */
#include "Source/shell/NSStringRedemption.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/Text.h"

namespace {

constexpr std::size_t kMaxDepth = 256;  // deeper nesting keeps the style of the deepest level
constexpr std::size_t kMaxListIndent = 8;  // deeper lists are indented as this level is
// Past this much text the rest of the input is left out: no screen shows more, and the output
// stays bounded whatever the input holds.
constexpr std::size_t kMaxOutputBytes = 1u << 20;
// Past this many runs of their own style, the rest of the text keeps the style of the last one:
// every run costs the label its own attributes and font lookups, and real fine print has a few
// dozen.
constexpr std::size_t kMaxRuns = 128;

// Appends `text` without what outside text must not carry into a label: C0 and C1 controls
// (white space is read before this) and the bidirectional embeddings, overrides and isolates,
// which would reorder the text around them.
void appendWithoutControls(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      // These four stay because Reader::text folds them into a space afterwards; dropping them
      // would join the words around them.
      if (c == '\t' || c == '\n' || c == '\r' || c == '\f') out += static_cast<char>(c);
      continue;
    }
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      // U+0085 is C2 85 and is dropped with both bytes, while the no-break space, C2 A0, lies past
      // the range and stays.
      if (next >= 0x80 && next <= 0x9F) {  // U+0080 to U+009F
        ++i;
        continue;
      }
    }
    if (c == 0xE2 && i + 2 < text.size()) {
      const auto b1 = static_cast<unsigned char>(text[i + 1]);
      const auto b2 = static_cast<unsigned char>(text[i + 2]);
      // U+202E is E2 80 AE and U+2066 is E2 81 A6. Reading the lead byte this way relies on the
      // text being valid UTF-8, so that E2 is not met in the middle of a character.
      if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) {
        i += 2;  // U+202A to U+202E, U+2066 to U+2069
        continue;
      }
    }
    out += static_cast<char>(c);
  }
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF), so that they can be read as they are.
bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    // The lead byte narrows this range: E0 and F0 raise the lower end to refuse overlong forms, ED
    // lowers the upper end to refuse surrogates, and F4 lowers it to stop at U+10FFFF. C0, C1 and
    // stray continuation bytes match no branch and fail.
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) n = 3, low = 0xA0;
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) n = 3;
    else if (c == 0xED) n = 3, high = 0x9F;
    else if (c == 0xF0) n = 4, low = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4) n = 4, high = 0x8F;
    else return false;
    // Must come before the reads below, since a character cut off at the end of the text has fewer
    // than n bytes left.
    if (text.size() - i < n) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 0x7F have where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the caller's text, so that text must outlive it. Text made of white
// space alone gives an empty view.
std::string_view trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool isHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void appendUtf8(std::string& out, char32_t cp) {
  // Zero, surrogates and values past U+10FFFF have no usable encoding here and become U+FFFD, so
  // the output stays valid UTF-8.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC takes this branch and gives E2 82 AC: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct NamedEntity {
  const char* name;
  char32_t codePoint;
};

// Names are compared exactly and case matters: "dagger" and "Dagger", or "auml" and "Auml", are
// different characters.
constexpr NamedEntity kEntities[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0},
    {"copy", 0xA9}, {"reg", 0xAE}, {"trade", 0x2122}, {"hellip", 0x2026}, {"mdash", 0x2014},
    {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"ldquo", 0x201C},
    {"rdquo", 0x201D}, {"bdquo", 0x201E}, {"bull", 0x2022}, {"middot", 0xB7}, {"euro", 0x20AC},
    {"pound", 0xA3}, {"yen", 0xA5}, {"cent", 0xA2}, {"deg", 0xB0}, {"times", 0xD7},
    {"divide", 0xF7}, {"plusmn", 0xB1}, {"laquo", 0xAB}, {"raquo", 0xBB}, {"sect", 0xA7},
    {"para", 0xB6}, {"iexcl", 0xA1}, {"iquest", 0xBF}, {"shy", 0xAD}, {"frac12", 0xBD},
    {"frac14", 0xBC}, {"frac34", 0xBE}, {"sup1", 0xB9}, {"sup2", 0xB2}, {"sup3", 0xB3},
    {"ordf", 0xAA}, {"ordm", 0xBA}, {"micro", 0xB5}, {"dagger", 0x2020}, {"Dagger", 0x2021},
    {"permil", 0x2030}, {"prime", 0x2032}, {"larr", 0x2190}, {"rarr", 0x2192},
    {"Agrave", 0xC0}, {"Aacute", 0xC1}, {"Acirc", 0xC2}, {"Atilde", 0xC3}, {"Auml", 0xC4},
    {"Aring", 0xC5}, {"AElig", 0xC6}, {"Ccedil", 0xC7}, {"Egrave", 0xC8}, {"Eacute", 0xC9},
    {"Ecirc", 0xCA}, {"Euml", 0xCB}, {"Igrave", 0xCC}, {"Iacute", 0xCD}, {"Icirc", 0xCE},
    {"Iuml", 0xCF}, {"Ntilde", 0xD1}, {"Ograve", 0xD2}, {"Oacute", 0xD3}, {"Ocirc", 0xD4},
    {"Otilde", 0xD5}, {"Ouml", 0xD6}, {"Oslash", 0xD8}, {"Ugrave", 0xD9}, {"Uacute", 0xDA},
    {"Ucirc", 0xDB}, {"Uuml", 0xDC}, {"Yacute", 0xDD}, {"szlig", 0xDF}, {"agrave", 0xE0},
    {"aacute", 0xE1}, {"acirc", 0xE2}, {"atilde", 0xE3}, {"auml", 0xE4}, {"aring", 0xE5},
    {"aelig", 0xE6}, {"ccedil", 0xE7}, {"egrave", 0xE8}, {"eacute", 0xE9}, {"ecirc", 0xEA},
    {"euml", 0xEB}, {"igrave", 0xEC}, {"iacute", 0xED}, {"icirc", 0xEE}, {"iuml", 0xEF},
    {"ntilde", 0xF1}, {"ograve", 0xF2}, {"oacute", 0xF3}, {"ocirc", 0xF4}, {"otilde", 0xF5},
    {"ouml", 0xF6}, {"oslash", 0xF8}, {"ugrave", 0xF9}, {"uacute", 0xFA}, {"ucirc", 0xFB},
    {"uuml", 0xFC}, {"yacute", 0xFD}, {"yuml", 0xFF}, {"OElig", 0x152}, {"oelig", 0x153},
    {"Scaron", 0x160}, {"scaron", 0x161},
};

// Decodes character references ("&amp;", "&#233;", "&#xE9;"); anything else stays as written.
std::string decodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  // A single pass that does not read its own output again: "&amp;lt;" becomes the text "&lt;" and
  // not "<".
  while (i < text.size()) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    const std::size_t semicolon = text.find(';', i + 1);
    // A reference has at most 31 characters between "&" and ";". Otherwise the "&" alone is copied
    // and reading goes on right after it, so in "a & b &amp; c" the second one is still decoded.
    if (semicolon == std::string_view::npos || semicolon - i > 32) {
      out += text[i++];
      continue;
    }
    const std::string_view body = text.substr(i + 1, semicolon - i - 1);
    bool decoded = false;
    if (body.size() >= 2 && body[0] == '#') {
      const bool hex = body[1] == 'x' || body[1] == 'X';
      const std::string_view digits = body.substr(hex ? 2 : 1);
      unsigned long value = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
      // The number must use up all the digits: "&#xE9;" gives 233, while "&#12x;" stays as
      // written.
      if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size()) {
        appendUtf8(out, value > 0x10FFFF ? 0xFFFD : static_cast<char32_t>(value));
        decoded = true;
      } else if (!digits.empty() && ec == std::errc::result_out_of_range) {
        appendUtf8(out, 0xFFFD);
        decoded = true;
      }
    } else {
      for (const auto& entity : kEntities) {
        if (body == entity.name) {
          appendUtf8(out, entity.codePoint);
          decoded = true;
          break;
        }
      }
    }
    if (decoded) {
      i = semicolon + 1;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Normalises a colour to "#RRGGBB" so that equal colours share one entry in Names. Accepts "#RGB",
// "#RRGGBB", "rgb(r,g,b)" with whole numbers, and the few names below; anything else answers
// nothing and the callers keep the colour they had.
std::optional<std::string> parseColor(std::string_view value) {
  value = trim(value);
  const std::string text = lower(value);
  auto hexDigit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  auto format = [](int r, int g, int b) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "#";
    for (int v : {r, g, b}) {
      out += digits[(v >> 4) & 15];
      out += digits[v & 15];
    }
    return out;
  };
  if (!text.empty() && text[0] == '#' && (text.size() == 4 || text.size() == 7)) {
    std::vector<int> nibbles;
    for (std::size_t i = 1; i < text.size(); ++i) {
      const int d = hexDigit(text[i]);
      if (d < 0) return std::nullopt;
      nibbles.push_back(d);
    }
    // Times 17 repeats a hex digit: "#3af" has 3, 10 and 15, which give 51, 170 and 255, hence
    // "#33AAFF".
    if (nibbles.size() == 3) return format(nibbles[0] * 17, nibbles[1] * 17, nibbles[2] * 17);
    return format(nibbles[0] * 16 + nibbles[1], nibbles[2] * 16 + nibbles[3], nibbles[4] * 16 + nibbles[5]);
  }
  if (text.starts_with("rgb(") && text.back() == ')') {
    // The 5 characters taken off are "rgb(" and the closing ")".
    std::string_view inner = std::string_view(text).substr(4, text.size() - 5);
    int channels[3];
    for (int k = 0; k < 3; ++k) {
      const auto comma = inner.find(',');
      // The first two channels must be followed by a comma and the third must not, so both
      // "rgb(1,2)" and "rgb(1,2,3,4)" are refused.
      if ((k < 2) == (comma == std::string_view::npos)) return std::nullopt;
      const std::string_view part = trim(k < 2 ? inner.substr(0, comma) : inner);
      int v = 0;
      auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
      if (part.empty() || ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
      // Out-of-range channels are brought to the nearest end: 300 becomes 255 and -5 becomes 0.
      channels[k] = std::clamp(v, 0, 255);
      if (k < 2) inner = inner.substr(comma + 1);
    }
    return format(channels[0], channels[1], channels[2]);
  }
  static const std::pair<const char*, const char*> kNames[] = {
      {"black", "#000000"}, {"white", "#FFFFFF"}, {"red", "#FF0000"}, {"green", "#008000"},
      {"blue", "#0000FF"}, {"gray", "#808080"}, {"grey", "#808080"},
  };
  for (const auto& [name, hex] : kNames)
    if (text == name) return std::string(hex);
  return std::nullopt;
}

// Reads a font size; `current` is the size that "em", "rem" and "%" multiply. With 12 as the
// current size, "1.5em" gives 18 and "50%" gives 6, while a bare number, "px" and "pt" are taken
// as they are. Words such as "large" and unknown units answer nothing.
std::optional<double> parseLength(std::string_view value, double current) {
  value = trim(value);
  double number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  // std::from_chars also reads "inf" and "nan", hence the test for a finite number.
  if (ec != std::errc() || !std::isfinite(number) || number <= 0) return std::nullopt;
  const std::string unit = lower(trim(std::string_view(end, value.data() + value.size() - end)));
  double size = number;
  if (unit == "em" || unit == "rem") size = number * current;
  else if (unit == "%") size = number * current / 100.0;
  else if (!unit.empty() && unit != "px" && unit != "pt") return std::nullopt;
  // The cap also stops nested relative sizes from growing without end, as each level multiplies
  // the one before.
  return std::min(size, 1000.0);
}

// The faces and colours a text names, each kept once: the reader's styles refer to them by index.
class Names {
 public:
  std::uint32_t id(const std::string& name) {
    // The size before the insertion is the index the new name will get; for a known name
    // try_emplace changes nothing and the earlier index is returned. Names are not removed, so an
    // index stays good for as long as this object lives.
    const auto [at, added] = ids_.try_emplace(name, static_cast<std::uint32_t>(names_.size()));
    if (added) names_.push_back(name);
    return at->second;
  }
  // The reference may dangle after the next id(), which can make the vector grow.
  const std::string& at(std::uint32_t id) const { return names_[id]; }

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint32_t> ids_;
};

// A style as the reader keeps it: copied for every tag that opens, and compared for every piece
// of text, without touching a string.
struct Style {
  std::uint32_t font = 0;  // in Names
  double pointSize = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  bool link = false;
  std::optional<std::uint32_t> color;  // in Names, "#RRGGBB"
  bool operator==(const Style&) const = default;
};

// Applies inline declarations in order, so a later one overrides an earlier one. `style` arrives
// as a copy of the enclosing style with the tag's own effects; unknown properties and unreadable
// values leave it as it is.
void applyStyleAttribute(std::string_view css, Style& style, Names& names) {
  while (!css.empty()) {
    const auto semicolon = css.find(';');
    const std::string_view declaration = css.substr(0, semicolon);
    // Moved on before any `continue`, so a declaration without a colon cannot stall the loop.
    css = semicolon == std::string_view::npos ? std::string_view() : css.substr(semicolon + 1);
    const auto colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string property = lower(trim(declaration.substr(0, colon)));
    // The value is kept in its own case as well, because font family names are stored as written.
    const std::string_view rawValue = trim(declaration.substr(colon + 1));
    const std::string value = lower(rawValue);
    if (property == "font-weight") {
      int weight = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), weight);
      // Numeric weights count as bold from 600: "700" turns it on, "500" turns it off.
      if (ec == std::errc() && end == value.data() + value.size()) style.bold = weight >= 600;
      else if (value == "bold" || value == "bolder") style.bold = true;
      else if (value == "normal" || value == "lighter") style.bold = false;
    } else if (property == "font-style") {
      if (value == "italic" || value == "oblique") style.italic = true;
      else if (value == "normal") style.italic = false;
    } else if (property == "text-decoration" || property == "text-decoration-line") {
      // "none" is looked for first so that line names in the same value still apply after it.
      // Without "none", lines are added to the inherited ones.
      if (value.find("none") != std::string::npos) style.underline = style.strikethrough = false;
      if (value.find("underline") != std::string::npos) style.underline = true;
      if (value.find("line-through") != std::string::npos) style.strikethrough = true;
    } else if (property == "color") {
      if (auto color = parseColor(rawValue)) style.color = names.id(*color);
    } else if (property == "font-size") {
      // Relative sizes start from the enclosing size, or from the one an earlier font-size in the
      // same attribute has set.
      if (auto size = parseLength(rawValue, style.pointSize)) style.pointSize = *size;
    } else if (property == "font-family") {
      std::string_view family = trim(rawValue.substr(0, rawValue.find(',')));
      // The length test keeps a lone quote, which is both first and last character, from being
      // taken for a quoted name.
      if (family.size() >= 2 && (family.front() == '"' || family.front() == '\'') && family.back() == family.front())
        family = family.substr(1, family.size() - 2);
      family = trim(family);
      if (!family.empty()) style.font = names.id(std::string(family));
    }
  }
}

// The array sizes are written out: an entry added without raising the size does not compile, and a
// size set too high would put empty names into the table.
constexpr std::array<std::string_view, 21> kDroppedTags = {
    "script", "style", "head", "title", "template", "iframe", "object", "embed", "noscript", "svg", "math",
    "textarea", "select", "applet", "frameset", "frame", "noembed", "noframes", "audio", "video", "canvas"};
// These have no closing tag, so open() leaves them off the stack; pushed, they would stay there
// until an enclosing tag closed.
constexpr std::array<std::string_view, 13> kVoidTags = {"img", "input", "meta", "link", "source", "base", "area",
                                                     "wbr", "col", "param", "track", "keygen", "image"};
constexpr std::array<std::string_view, 34> kBlockTags = {
    "p",       "div",    "h1",         "h2",   "h3",     "h4",   "h5",       "h6", "blockquote",
    "pre",     "section", "article",   "header", "footer", "nav", "aside",    "address", "table",
    "tr",      "ul",     "ol",         "li",   "dl",     "dt",   "dd",       "figure", "figcaption",
    "main",    "center", "form",       "fieldset", "hr", "body", "html"};
constexpr std::array<std::string_view, 10> kBoldTags = {"b", "strong", "h1", "h2", "h3", "h4", "h5", "h6", "th", "dt"};
constexpr std::array<std::string_view, 5> kItalicTags = {"i", "em", "cite", "var", "dfn"};
constexpr std::array<std::string_view, 2> kUnderlineTags = {"u", "ins"};
constexpr std::array<std::string_view, 3> kStrikeTags = {"s", "strike", "del"};

// What a tag does, looked up once per tag in one table.
enum TagKind : unsigned {
  kDropped = 1u << 0,  // dropped with its content
  kVoid = 1u << 1,
  kBlock = 1u << 2,
  kBold = 1u << 3,
  kItalic = 1u << 4,
  kUnderline = 1u << 5,
  kStrike = 1u << 6,
  kBreak = 1u << 7,  // br
  kRule = 1u << 8,  // hr
  kList = 1u << 9,  // ul, ol
  kOrdered = 1u << 10,  // ol
  kItem = 1u << 11,  // li
  kAnchor = 1u << 12,  // a
  kFont = 1u << 13,  // font
};

// The table is built at the first call. Its keys are views of string literals, which live as long
// as the program. Kinds are combined, so "h1" is both kBlock and kBold; an unknown name gives 0,
// and such a tag is still opened and its text read.
unsigned kindOf(std::string_view name) {
  static const std::unordered_map<std::string_view, unsigned> kinds = [] {
    std::unordered_map<std::string_view, unsigned> table;
    // The |= lets a name that stands in several lists collect all its kinds.
    auto mark = [&](const auto& names, unsigned kind) {
      for (std::string_view n : names) table[n] |= kind;
    };
    mark(kDroppedTags, kDropped);
    mark(kVoidTags, kVoid);
    mark(kBlockTags, kBlock);
    mark(kBoldTags, kBold);
    mark(kItalicTags, kItalic);
    mark(kUnderlineTags, kUnderline);
    mark(kStrikeTags, kStrike);
    table["br"] |= kBreak;
    table["hr"] |= kRule;
    table["ul"] |= kList;
    table["ol"] |= kList | kOrdered;
    table["li"] |= kItem;
    table["a"] |= kAnchor;
    table["font"] |= kFont;
    return table;
  }();
  const auto found = kinds.find(name);
  return found == kinds.end() ? 0 : found->second;
}

struct Tag {
  std::string name;
  unsigned kind = 0;  // TagKind
  bool closing = false;
  bool selfClosing = false;
  std::vector<std::pair<std::string, std::string>> attributes;
  // With a repeated attribute the first one wins. Keys are stored in lower case, so `key` must be
  // given that way.
  std::optional<std::string> attribute(const char* key) const {
    for (const auto& [k, v] : attributes)
      if (k == key) return v;
    return std::nullopt;
  }
};

// Reads the tag starting at text[i] == '<'; answers the position after '>' (npos when unclosed).
std::size_t readTag(std::string_view text, std::size_t i, Tag& tag) {
  std::size_t p = i + 1;
  if (p < text.size() && text[p] == '/') {
    tag.closing = true;
    ++p;
  }
  const std::size_t nameStart = p;
  while (p < text.size() && (std::isalnum(static_cast<unsigned char>(text[p])) || text[p] == '-' || text[p] == ':')) ++p;
  tag.name = lower(text.substr(nameStart, p - nameStart));
  tag.kind = kindOf(tag.name);
  while (p < text.size()) {
    while (p < text.size() && isHtmlSpace(text[p])) ++p;
    if (p >= text.size()) break;
    if (text[p] == '>') return p + 1;
    if (text[p] == '/') {
      tag.selfClosing = true;
      ++p;
      continue;
    }
    const std::size_t keyStart = p;
    while (p < text.size() && !isHtmlSpace(text[p]) && text[p] != '=' && text[p] != '>' && text[p] != '/') ++p;
    std::string key = lower(text.substr(keyStart, p - keyStart));
    // A "=" with no name before it ends the key loop at once; stepping over it keeps the outer
    // loop moving.
    if (key.empty()) {
      ++p;  // a stray character such as a quote
      continue;
    }
    while (p < text.size() && isHtmlSpace(text[p])) ++p;
    std::string value;
    if (p < text.size() && text[p] == '=') {
      ++p;
      while (p < text.size() && isHtmlSpace(text[p])) ++p;
      if (p < text.size() && (text[p] == '"' || text[p] == '\'')) {
        const char quote = text[p++];
        const std::size_t close = text.find(quote, p);
        // A quote that never closes makes the whole tag unfinished, and markup() then drops the
        // rest of the input.
        if (close == std::string_view::npos) return std::string_view::npos;
        value = decodeEntities(text.substr(p, close - p));
        p = close + 1;
      } else {
        // An unquoted value stops at white space or ">" but not at "/", so that a path or address
        // in it stays whole.
        const std::size_t valueStart = p;
        while (p < text.size() && !isHtmlSpace(text[p]) && text[p] != '>') ++p;
        value = decodeEntities(text.substr(valueStart, p - valueStart));
      }
    }
    tag.attributes.emplace_back(std::move(key), std::move(value));
  }
  return std::string_view::npos;
}

// Finds the end of "</name ...>" from `from`, case-insensitively; npos when there is none.
std::size_t findClosing(std::string_view text, std::size_t from, const std::string& name) {
  const std::string needle = "</" + name;
  for (std::size_t p = text.find("</", from); p != std::string_view::npos; p = text.find("</", p + 2)) {
    if (p + needle.size() > text.size()) return std::string_view::npos;
    if (lower(text.substr(p, needle.size())) != needle) continue;
    const std::size_t after = p + needle.size();
    // The name must end here: when looking for "</style", "</styles>" is passed over.
    if (after < text.size() && std::isalnum(static_cast<unsigned char>(text[after]))) continue;
    const std::size_t close = text.find('>', after);
    return close == std::string_view::npos ? std::string_view::npos : close + 1;
  }
  return std::string_view::npos;
}

// Holds the state of one reading: the stacks of open tags, styles and lists, the run being
// gathered and the white space still owed. Make a new one for each text, as read() moves the
// result out.
class Reader {
 public:
  explicit Reader(const KVTextStyle& base) {
    Style style;
    style.font = names_.id(base.fontName);
    style.pointSize = base.pointSize;
    style.bold = base.bold;
    style.italic = base.italic;
    style.underline = base.underline;
    style.strikethrough = base.strikethrough;
    style.link = base.link;
    if (base.color) style.color = names_.id(*base.color);
    styles_.push_back(style);
    // The bottom entry stands for the base style. Its empty name matches no closing tag and
    // close() stops above it, so open_.back() can be used at any time.
    open_.push_back({"", 0});
  }

  KVStyledText read(std::string_view html) {
    std::size_t i = 0;
    while (i < html.size() && written_ < kMaxOutputBytes) {
      const std::size_t lt = html.find('<', i);
      if (lt == std::string_view::npos) {
        text(html.substr(i));
        break;
      }
      text(html.substr(i, lt - i));
      // markup() returns a position past `lt`, which is what makes this loop end.
      i = markup(html, lt);
    }
    // The last run is still being gathered and must be handed over before the end is trimmed.
    finishRun();
    out_.trimTrailingWhitespace();
    return std::move(out_);
  }

 private:
  struct Open {
    std::string name;
    std::size_t style;  // in styles_
  };
  struct List {
    bool ordered;
    int counter = 0;
  };

  // The style of the innermost open tag. Copy it before adding to styles_, because the reference
  // dies when the vector grows.
  const Style& style() const { return styles_[open_.back().style]; }

  KVTextStyle textStyle(const Style& style) const {
    KVTextStyle out;
    out.fontName = names_.at(style.font);
    out.pointSize = style.pointSize;
    out.bold = style.bold;
    out.italic = style.italic;
    out.underline = style.underline;
    out.strikethrough = style.strikethrough;
    if (style.color) out.color = names_.at(*style.color);
    out.link = style.link;
    return out;
  }

  // Text is gathered into the current run until the style changes; past kMaxRuns runs it keeps
  // the last one's style.
  void emit(std::string_view piece) {
    if (written_ >= kMaxOutputBytes) return;
    if (piece.size() > kMaxOutputBytes - written_) {
      // When the first byte left out is a continuation byte, the cut falls inside a character and
      // moves back to its start. written_ is then set to the full limit even if a few bytes fewer
      // were kept, so nothing is added after the cut.
      std::size_t keep = kMaxOutputBytes - written_;
      while (keep > 0 && (static_cast<unsigned char>(piece[keep]) & 0xC0) == 0x80) --keep;  // whole characters
      piece = piece.substr(0, keep);
      written_ = kMaxOutputBytes;
    } else {
      written_ += piece.size();
    }
    if (!piece.empty()) {
      // The first piece fixes the run's style. Later a different style closes the run, until
      // kMaxRuns is reached; from then on the text joins the last run whatever its style.
      if (runs_ == 0) {
        runStyle_ = style();
        runs_ = 1;
      } else if (runs_ < kMaxRuns && !(style() == runStyle_)) {
        finishRun();
        runStyle_ = style();
        ++runs_;
      }
      run_.append(piece);
    }
    atLineStart_ = !piece.empty() && piece.back() == '\n';
  }

  void finishRun() {
    // A run can be empty at the end of a text that printed nothing; no empty run is handed on.
    if (run_.empty()) return;
    out_.append(run_, textStyle(runStyle_));
    run_.clear();
  }

  // Folds white space as it goes. A space is only remembered when met and is written before the
  // next visible character, so it survives from one call to the next: "a <b> b</b>" gives one
  // space, and it belongs to the bold run. `entities` is false for text that must be taken
  // literally.
  void text(std::string_view raw, bool entities = true) {
    if (raw.empty()) return;
    // Declared outside the branch because `raw` may point into it until the function ends.
    std::string decoded;
    if (entities && raw.find('&') != std::string_view::npos) {
      decoded = decodeEntities(raw);
      raw = decoded;
    }
    clean_.clear();
    // Runs after decoding, so that a control written as "&#x202E;" is removed as well.
    appendWithoutControls(clean_, raw);
    piece_.clear();
    for (char c : clean_) {
      if (isHtmlSpace(c)) {
        pendingSpace_ = true;
        continue;
      }
      // White space at the start of a line is dropped. The no-break space is not HTML white space
      // and passes through as text.
      if (pendingSpace_ && !atLineStart_) piece_ += ' ';
      pendingSpace_ = false;
      piece_ += c;
      atLineStart_ = false;
    }
    if (!piece_.empty()) emit(piece_);
  }

  void lineBreak() {
    emit("\n");
    // Forgets white space met around the break, which would otherwise appear at the start of the
    // next line.
    pendingSpace_ = false;
  }

  // Breaks the line at most once, however many block tags meet: "<div><p>a</p></div><p>b</p>"
  // gives "a", one line break and "b". Before any output there is nothing to break from.
  void ensureLineStart() {
    if (!atLineStart_ && runs_ > 0) lineBreak();
    pendingSpace_ = false;
  }

  // Handles what starts at the "<" at `lt` and returns where reading goes on. Comments and CDATA
  // are tested before the general "<!" case, which would end them at their first ">".
  std::size_t markup(std::string_view html, std::size_t lt) {
    if (html.compare(lt, 4, "<!--") == 0) {
      const std::size_t end = html.find("-->", lt + 4);
      return end == std::string_view::npos ? html.size() : end + 3;
    }
    if (html.compare(lt, 9, "<![CDATA[") == 0) {
      // Its text is taken as written, up to its own end.
      const std::size_t end = html.find("]]>", lt + 9);
      // The 9 is the length of "<![CDATA["; with lt at 10 and the end at 24, the text is the 5
      // bytes from 19.
      text(html.substr(lt + 9, (end == std::string_view::npos ? html.size() : end) - lt - 9), false);
      return end == std::string_view::npos ? html.size() : end + 3;
    }
    const char next = lt + 1 < html.size() ? html[lt + 1] : '\0';
    if (next == '!' || next == '?') {
      const std::size_t end = html.find('>', lt);
      return end == std::string_view::npos ? html.size() : end + 1;
    }
    const bool startsTag = std::isalpha(static_cast<unsigned char>(next)) ||
                           (next == '/' && lt + 2 < html.size() && std::isalpha(static_cast<unsigned char>(html[lt + 2])));
    if (!startsTag) {
      // A "<" that starts no tag is plain text, as in "a < b"; going through text() keeps the
      // spaces around it.
      text("<");
      return lt + 1;
    }
    Tag tag;
    const std::size_t after = readTag(html, lt, tag);
    if (after == std::string_view::npos) return html.size();  // an unfinished tag ends the text
    if (tag.closing) {
      close(tag);
    } else if (tag.kind & kDropped) {
      if (!tag.selfClosing) {
        // The content is skipped unread, so a "<" inside a script is not taken for a tag. Without
        // a closing tag the rest of the input is dropped.
        const std::size_t end = findClosing(html, after, tag.name);
        return end == std::string_view::npos ? html.size() : end;
      }
    } else {
      open(tag);
    }
    return after;
  }

  // Carries out a tag's immediate effects first, such as breaks and list markers, and then pushes
  // its style. The order matters: the line must be broken before the marker is written, and the
  // marker takes the enclosing style because the item's own is not yet open.
  void open(const Tag& tag) {
    if (tag.kind & kBreak) {
      lineBreak();
      return;
    }
    if (tag.kind & kVoid) return;
    if (tag.kind & kBlock) ensureLineStart();
    // A rule draws nothing; it only ends the line before it.
    if (tag.kind & kRule) return;
    if (tag.kind & kList) lists_.push_back({(tag.kind & kOrdered) != 0});
    if (tag.kind & kItem) {
      // The outermost list is level 0, so an item in a third nested list has level 2 and 4 spaces.
      // The level stops at 8, which is 16 spaces. An item outside any list gets level 0 and a
      // bullet.
      const std::size_t level = std::min(lists_.size() > 1 ? lists_.size() - 1 : 0, kMaxListIndent);
      std::string marker(2 * level, ' ');
      if (!lists_.empty() && lists_.back().ordered)
        marker += std::to_string(++lists_.back().counter) + ". ";
      else
        marker += "\u2022 ";
      // Sent straight to emit(), because text() would fold away the indent and the space at the
      // marker's end.
      emit(marker);
      atLineStart_ = true;  // no space between the marker and the item's text
    }
    // Checked after the breaks and markers, so these still happen at full depth. The base entry
    // counts towards the limit, which leaves room for 255 open tags.
    if (tag.selfClosing || open_.size() >= kMaxDepth) return;
    Style next = style();
    if (tag.kind & kBold) next.bold = true;
    if (tag.kind & kItalic) next.italic = true;
    if (tag.kind & kUnderline) next.underline = true;
    if (tag.kind & kStrike) next.strikethrough = true;
    // An anchor without "href" is not a link. The address itself is not kept in the style.
    if ((tag.kind & kAnchor) && tag.attribute("href")) next.link = true;
    if (tag.kind & kFont) {
      if (auto color = tag.attribute("color")) {
        if (auto parsed = parseColor(*color)) next.color = names_.id(*parsed);
      }
      if (auto face = tag.attribute("face")) {
        const std::string_view family = trim(std::string_view(*face).substr(0, face->find(',')));
        if (!family.empty()) next.font = names_.id(std::string(family));
      }
    }
    // Applied last, so it overrides the tag and its font attributes: a "b" tag with "font-weight:
    // normal" is not bold.
    if (auto css = tag.attribute("style")) applyStyleAttribute(*css, next, names_);
    // A tag that changes nothing shares its parent's style; the styles stay a stack with the tags.
    std::size_t index = open_.back().style;
    if (!(next == styles_[index])) {
      index = styles_.size();
      styles_.push_back(next);
    }
    open_.push_back({tag.name, index});
  }

  // Closes the nearest open tag of that name together with everything opened inside it: in
  // "<b><i>x</b>y" the "y" is neither bold nor italic. A closing tag that matches nothing leaves
  // the styles alone.
  void close(const Tag& tag) {
    if (tag.kind & kBlock) ensureLineStart();
    if ((tag.kind & kList) && !lists_.empty()) lists_.pop_back();
    // Runs from the top down to index 1 and so never removes the base entry.
    for (std::size_t k = open_.size(); k-- > 1;) {
      if (open_[k].name == tag.name) {
        open_.resize(k);
        // Style indexes do not decrease up the stack, so nothing that remains open refers past the
        // top entry's style.
        styles_.resize(open_.back().style + 1);
        return;
      }
    }
  }

  KVStyledText out_;
  Names names_;
  std::vector<Style> styles_;
  std::vector<Open> open_;
  std::vector<List> lists_;
  std::string run_;  // the current run's text, in runStyle_
  Style runStyle_;
  std::size_t runs_ = 0;  // runs so far, the current one with them
  std::string clean_, piece_;  // a text's pieces, kept for their capacity
  // Starts true so that white space at the very beginning is dropped.
  bool atLineStart_ = true;
  bool pendingSpace_ = false;
  // Bytes passed to emit() so far, markers and line breaks included, measured against
  // kMaxOutputBytes.
  std::size_t written_ = 0;
};

}  // namespace

std::optional<KVStyledText> NSStringRedemption::htmlWithFont(std::string_view html, const std::string& fontName,
                                                             double pointSize) {
  KVTextStyle base;
  base.fontName = fontName;
  base.pointSize = pointSize;
  // Work on valid UTF-8 only: invalid bytes become U+FFFD (most input is valid, and read as it is).
  if (isValidUtf8(html)) return Reader(base).read(html);
  // A named local because the reader works on views of it throughout read().
  const std::string clean = foundation::Text::toUtf8(foundation::Text::toUtf16(html));
  return Reader(base).read(clean);
}
