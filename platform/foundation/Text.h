#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Locale.h"

namespace foundation {

// Unicode helpers over UTF-8 text (the project's string encoding). Invalid UTF-8 is taken
// as U+FFFD and never crashes.
class Text {
 public:
  static std::u16string toUtf16(std::string_view utf8);
  static std::string toUtf8(std::u16string_view utf16);
  // Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates.
  static bool isValidUtf8(std::string_view text);
  // The text with every byte that is not part of well-formed UTF-8 replaced by U+FFFD; `replaced`
  // (if given) receives how many were.
  static std::string replacingInvalidUtf8(std::string_view text, std::size_t* replaced = nullptr);
  // Length in UTF-16 code units (how the platform counts text-field ranges).
  static std::size_t utf16Length(std::string_view utf8);
  // The first `units` UTF-16 units (never splitting a surrogate pair), as UTF-8.
  static std::string utf16Prefix(std::string_view utf8, std::size_t units);

  // Grapheme clusters (perceived characters).
  static std::size_t graphemeCount(std::string_view utf8);
  static std::string firstGrapheme(std::string_view utf8);
  static std::vector<std::string> graphemes(std::string_view utf8);
  // Splits at line breaks ("\n", "\r\n", "\r", U+2028, U+2029, U+0085).
  static std::vector<std::string> lines(std::string_view utf8);

  // Trims Unicode white space and line breaks at both ends.
  static std::string trimmingWhitespaceAndNewlines(std::string_view utf8);
  // Trims only spaces and tabs (Unicode white space that is not a line break).
  static std::string trimmingWhitespace(std::string_view utf8);
  static bool isWhitespaceOrNewline(char32_t c);
  static bool isWhitespace(char32_t c);
  // Whether any character is a Unicode decimal digit (general category Nd).
  static bool containsDecimalDigit(std::string_view utf8);
  // Whether every character is a Unicode decimal digit (false for the empty text).
  static bool isAllDecimalDigits(std::string_view utf8);

  // Case mapping by the locale's rules ("i" → "İ" in Turkish), whole characters. The locale is the
  // language the text is written in, which is not always the machine's.
  static std::string uppercased(std::string_view utf8, const Locale& locale);
  static std::string lowercased(std::string_view utf8, const Locale& locale);
  // First letter of every word upper-case, the rest lower-case ("hello WORLD" → "Hello World").
  static std::string capitalized(std::string_view utf8, const Locale& locale);

  // The platform's lenient value reads of text: leading white space skipped, then as much of a
  // number as is there ("12abc" → 12, "abc" → 0, "  -3.5e2x" → -350). Out-of-range whole numbers
  // clamp to the type's limits.
  static double doubleValue(std::string_view text);
  static float floatValue(std::string_view text);
  static int intValue(std::string_view text);
  static long long longLongValue(std::string_view text);
  // True when, after white space, an optional sign and any zeros, the first character is
  // Y, y, T, t or a digit 1–9.
  static bool boolValue(std::string_view text);
};

}  // namespace foundation
