/*
 * Converts text between UTF-8 and UTF-16 by way of code points, and edits UTF-8 text by UTF-16
 * ranges. An edit runs through both conversions: widen, change, narrow again. Bytes or units that
 * cannot be decoded become U+FFFD instead of raising an error, so a round trip need not give back
 * the same bytes.
 */
#include "platform/ui/Text.h"

#include <algorithm>

namespace ui::text {

std::u32string codePoints(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Stands for a stray byte or a sequence cut off by the end; one byte is then consumed, so the
    // loop still advances.
    char32_t cp = 0xFFFD;
    std::size_t n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 && i + 1 < s.size()) {
      cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
      n = 2;
    } else if ((c >> 4) == 0xE && i + 2 < s.size()) {
      cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      n = 3;
    } else if ((c >> 3) == 0x1E && i + 3 < s.size()) {
      cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
           (s[i + 3] & 0x3F);
      n = 4;
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

std::string fromCodePoint(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  for (char32_t cp : codePoints(utf8)) {
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here: its upper bits give 0xD83D and its low ten bits 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      // A surrogate without its partner has no valid UTF-8 form.
      cp = 0xFFFD;
    }
    out += fromCodePoint(cp);
  }
  return out;
}

std::size_t utf16Length(std::string_view utf8) { return toUtf16(utf8).size(); }

std::string replacing(std::string_view utf8, Range range, std::string_view replacement) {
  auto s = toUtf16(utf8);
  // The location is clamped first so that the subtraction below cannot wrap: on 5 units {3, 10}
  // becomes {3, 2}, and {9, 1} an insertion at the end.
  const std::size_t loc = std::min(range.location, s.size());
  const std::size_t len = std::min(range.length, s.size() - loc);
  s.replace(loc, len, toUtf16(replacement));
  return toUtf8(s);
}

std::optional<Range> lastCharacterRange(std::string_view utf8) {
  const auto s = toUtf16(utf8);
  if (s.empty()) return std::nullopt;
  // Removing half a pair would leave a lone surrogate, which toUtf8() turns into U+FFFD. For "a"
  // followed by U+1F600 the result is {1, 2}.
  const bool pair = s.size() >= 2 && s.back() >= 0xDC00 && s.back() < 0xE000 &&
                    s[s.size() - 2] >= 0xD800 && s[s.size() - 2] < 0xDC00;
  const std::size_t n = pair ? 2 : 1;
  return Range{s.size() - n, n};
}

}  // namespace ui::text
