/*
 * Converts, splits, trims, case-maps and checks UTF-8 text, and reads numbers from its start. Work
 * that depends on characters goes through an ICU string, so indexes there count UTF-16 units and
 * loops step by whole code points before the result is turned back into UTF-8. The number readers
 * and the UTF-8 checks work on the raw bytes instead and know only ASCII digits and spaces. No
 * state is kept between calls.
 */
#include "platform/foundation/Text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "platform/foundation/detail/Icu.h"

namespace foundation {

namespace {

std::u16string toU16(const icu::UnicodeString& s) {
  // The length is passed along because ICU's buffer need not end in a zero.
  return std::u16string(reinterpret_cast<const char16_t*>(s.getBuffer()), static_cast<std::size_t>(s.length()));
}

// Collects at most `limit` clusters, so firstGrapheme() can stop after one instead of cutting up
// the whole text.
std::vector<std::string> splitGraphemes(std::string_view utf8, std::size_t limit) {
  std::vector<std::string> out;
  const icu::UnicodeString text = detail::toIcu(utf8);
  UErrorCode status = U_ZERO_ERROR;
  // The root locale keeps the cluster boundaries independent of the user's language.
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) {
    // Without break data, fall back to code points.
    for (int32_t i = 0; i < text.length() && out.size() < limit;) {
      const int32_t next = text.moveIndex32(i, 1);
      out.push_back(detail::fromIcu(text.tempSubString(i, next - i)));
      i = next;
    }
    return out;
  }
  // The iterator keeps a reference to `text`, which must stay alive and unchanged while it is in
  // use.
  it->setText(text);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE && out.size() < limit; start = end, end = it->next()) {
    out.push_back(detail::fromIcu(text.tempSubString(start, end - start)));
  }
  return out;
}

// The range 0x0A to 0x0D takes in vertical tab and form feed. Text::lines() does not split at
// those two, so trimming removes more kinds of break than splitting recognises.
bool isLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Moves both ends inward while `skip` accepts the code point there. Text made up wholly of skipped
// characters leaves start equal to end and gives an empty string.
template <typename Predicate>
std::string trimming(std::string_view utf8, Predicate skip) {
  const icu::UnicodeString text = detail::toIcu(utf8);
  int32_t start = 0, end = text.length();
  while (start < end && skip(text.char32At(start))) start = text.moveIndex32(start, 1);
  while (end > start) {
    // `end` is exclusive, so the candidate is the code point before it; stepping by code point
    // keeps a surrogate pair whole.
    const int32_t previous = text.moveIndex32(end, -1);
    if (!skip(text.char32At(previous))) break;
    end = previous;
  }
  return detail::fromIcu(text.tempSubString(start, end - start));
}

// Only ASCII spaces count here, unlike in Text::isWhitespace(). A number after a no-break space
// (U+00A0) therefore reads as 0.
bool asciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::size_t skipLeadingSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && asciiSpace(text[i])) ++i;
  return i;
}

// Reads an optional sign and decimal digits; answers the magnitude clamped to `limit`.
template <typename T>
T leadingInteger(std::string_view text) {
  std::size_t i = skipLeadingSpace(text);
  bool negative = false;
  // The sign must touch the digits: "- 5" finds no digit after the sign and reads as 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool overflow = false;
  unsigned long long magnitude = 0;
  const unsigned long long max = static_cast<unsigned long long>(std::numeric_limits<T>::max());
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (overflow) continue;
    magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - '0');
    // The negative range reaches one further than the positive. For int, 2147483648 is too large
    // after a plus sign but is exactly the minimum after a minus.
    if (magnitude > max + (negative ? 1 : 0)) overflow = true;
  }
  if (overflow) return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  if (negative) {
    // The minimum is returned directly, since its magnitude does not fit the signed type and could
    // not be negated there.
    if (magnitude == max + 1) return std::numeric_limits<T>::min();
    return static_cast<T>(-static_cast<long long>(magnitude));
  }
  return static_cast<T>(magnitude);
}

}  // namespace

std::u16string Text::toUtf16(std::string_view utf8) { return toU16(detail::toIcu(utf8)); }

std::string Text::toUtf8(std::u16string_view utf16) {
  // This constructor aliases the caller's buffer without copying it, and `false` says that no
  // terminating zero is promised. `s` must not outlive `utf16`.
  const icu::UnicodeString s(false, reinterpret_cast<const UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()));
  return detail::fromIcu(s);  // unpaired surrogates become U+FFFD
}

std::size_t Text::utf16Length(std::string_view utf8) { return static_cast<std::size_t>(detail::toIcu(utf8).length()); }

std::string Text::utf16Prefix(std::string_view utf8, std::size_t units) {
  const icu::UnicodeString text = detail::toIcu(utf8);
  // The minimum is taken in size_t before narrowing, so a huge `units` means the whole text and
  // does not wrap to a negative index.
  int32_t end = static_cast<int32_t>(std::min<std::size_t>(units, static_cast<std::size_t>(text.length())));
  // A cut between the halves of a pair moves back by one. For "a" followed by U+1F600, three units
  // in all, a prefix of 2 gives just "a".
  if (end > 0 && end < text.length() && U16_IS_LEAD(text.charAt(end - 1)) && U16_IS_TRAIL(text.charAt(end))) --end;
  return detail::fromIcu(text.tempSubString(0, end));
}

std::size_t Text::graphemeCount(std::string_view utf8) {
  return splitGraphemes(utf8, std::numeric_limits<std::size_t>::max()).size();
}

std::string Text::firstGrapheme(std::string_view utf8) {
  auto first = splitGraphemes(utf8, 1);
  return first.empty() ? std::string() : first.front();
}

std::vector<std::string> Text::graphemes(std::string_view utf8) {
  return splitGraphemes(utf8, std::numeric_limits<std::size_t>::max());
}

// A text with n breaks gives n + 1 entries, empty ones included: "" gives one empty line, and
// "a\n" gives "a" and "".
std::vector<std::string> Text::lines(std::string_view utf8) {
  std::vector<std::string> out;
  const icu::UnicodeString text = detail::toIcu(utf8);
  int32_t start = 0;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    const int32_t next = text.moveIndex32(i, 1);
    if (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x85) {
      out.push_back(detail::fromIcu(text.tempSubString(start, i - start)));
      int32_t after = next;
      // Takes "\r\n" as one break; otherwise the "\n" would add an empty line.
      if (c == '\r' && after < text.length() && text.charAt(after) == '\n') ++after;
      start = i = after;
      continue;
    }
    i = next;
  }
  out.push_back(detail::fromIcu(text.tempSubString(start)));
  return out;
}

bool Text::isWhitespace(char32_t c) {
  // Tab is named separately because Unicode classes it as a control character, not a space
  // separator. The no-break space does count.
  return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool Text::isWhitespaceOrNewline(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return isWhitespace(c) || isLineBreak(c) || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string Text::trimmingWhitespaceAndNewlines(std::string_view utf8) {
  return trimming(utf8, [](UChar32 c) { return isWhitespaceOrNewline(static_cast<char32_t>(c)); });
}

std::string Text::trimmingWhitespace(std::string_view utf8) {
  return trimming(utf8, [](UChar32 c) { return isWhitespace(static_cast<char32_t>(c)); });
}

bool Text::containsDecimalDigit(std::string_view utf8) {
  const icu::UnicodeString text = detail::toIcu(utf8);
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    if (u_charType(text.char32At(i)) == U_DECIMAL_DIGIT_NUMBER) return true;
  }
  return false;
}

// Digits of other scripts pass too, such as U+0663, but intValue() reads only 0 to 9. A true
// result does not mean that the number readers can read the text.
bool Text::isAllDecimalDigits(std::string_view utf8) {
  const icu::UnicodeString text = detail::toIcu(utf8);
  if (text.isEmpty()) return false;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    if (u_charType(text.char32At(i)) != U_DECIMAL_DIGIT_NUMBER) return false;
  }
  return true;
}

std::string Text::uppercased(std::string_view utf8, const Locale& locale) {
  icu::UnicodeString text = detail::toIcu(utf8);
  // The mapping can change the length, as "ß" becomes "SS", so offsets into the input do not hold
  // for the result.
  text.toUpper(detail::toIcu(locale));
  return detail::fromIcu(text);
}

std::string Text::lowercased(std::string_view utf8, const Locale& locale) {
  icu::UnicodeString text = detail::toIcu(utf8);
  text.toLower(detail::toIcu(locale));
  return detail::fromIcu(text);
}

// Goes through the text one code point at a time, and only white space or a line break starts a
// new word. "o'neil-SMITH" thus becomes "O'neil-smith".
std::string Text::capitalized(std::string_view utf8, const Locale& locale) {
  const icu::Locale loc = detail::toIcu(locale);
  const icu::UnicodeString text = detail::toIcu(utf8);
  icu::UnicodeString out;
  bool wordStart = true;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    const int32_t next = text.moveIndex32(i, 1);
    icu::UnicodeString piece = text.tempSubString(i, next - i);
    if (isWhitespaceOrNewline(static_cast<char32_t>(c))) {
      wordStart = true;
    } else if (wordStart) {
      // Title case differs from upper case for some letters: U+01C6 becomes U+01C5, not U+01C4.
      piece.toTitle(nullptr, loc, U_TITLECASE_NO_LOWERCASE | U_TITLECASE_NO_BREAK_ADJUSTMENT);
      // Whatever comes first uses up the word start, even a character without case: "3D" becomes
      // "3d".
      wordStart = false;
    } else {
      piece.toLower(loc);
    }
    out += piece;
    i = next;
  }
  return detail::fromIcu(out);
}

// Marks out the longest plain decimal number by hand first, then lets from_chars convert just that
// span. Text without a digit, such as "." or "-", gives 0.
double Text::doubleValue(std::string_view text) {
  std::size_t i = skipLeadingSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Only plain decimal notation: no hex, "inf" or "nan".
  const std::size_t start = i;
  std::size_t end = i;
  bool digits = false;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end, digits = true;
  if (end < text.size() && text[end] == '.') {
    ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end, digits = true;
  }
  if (!digits) return 0.0;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t e = end + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    // An exponent counts only when at least one digit follows, so "7e+" reads as 7 and the rest is
    // ignored.
    if (e < text.size() && text[e] >= '0' && text[e] <= '9') {
      while (e < text.size() && text[e] >= '0' && text[e] <= '9') ++e;
      end = e;
    }
  }
  double value = 0;
  // from_chars takes "." as the decimal point whatever the C locale is. It accepts no leading
  // plus, which is one reason the sign was read beforehand.
  const auto result = std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Overflow gives infinity, underflow zero, like strtod.
    const std::string_view number = text.substr(start, end - start);
    const auto exponent = number.find_first_of("eE");
    const bool tiny = exponent != std::string_view::npos && exponent + 1 < number.size() &&
                      number[exponent + 1] == '-';
    value = tiny ? 0.0 : HUGE_VAL;
  } else if (result.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}

float Text::floatValue(std::string_view text) { return static_cast<float>(doubleValue(text)); }

int Text::intValue(std::string_view text) { return leadingInteger<int>(text); }

long long Text::longLongValue(std::string_view text) { return leadingInteger<long long>(text); }

// Looks at a single character after the zeros: "0012" and "yes" are true, while "00", "0.5" and
// "no" are false.
bool Text::boolValue(std::string_view text) {
  std::size_t i = skipLeadingSpace(text);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

namespace {

// The length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes there are not one.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  int extra;
  char32_t cp;
  if (c < 0x80) {
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // `i + extra` is the index of the last byte needed, so a sequence cut off by the end of the text
  // is refused before any read past it.
  if (i + extra >= s.size()) return 0;
  for (int k = 1; k <= extra; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Refuses code points written in more bytes than they need (C0 80 decodes to 0), those past the
  // Unicode range, and surrogates, which belong to UTF-16 only.
  if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return static_cast<std::size_t>(extra) + 1;
}

}  // namespace

bool Text::isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8SequenceLength(s, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Text::replacingInvalidUtf8(std::string_view s, std::size_t* replaced) {
  std::string out;
  out.reserve(s.size());
  std::size_t count = 0;
  // Valid stretches are copied whole (record files run to megabytes).
  std::size_t validFrom = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8SequenceLength(s, i);
    if (length == 0) {
      out.append(s.substr(validFrom, i - validFrom));
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++count;
      // Steps over one byte only, so the bytes after a bad one get their own chance to start a
      // sequence. "A" followed by a cut-off E2 82 gives "A" and two U+FFFD, with a count of 2.
      ++i;
      validFrom = i;
    } else {
      i += length;
    }
  }
  // `validFrom` is at most the size of the text, so this adds the last valid stretch, or nothing
  // when the text ended in a bad byte.
  out.append(s.substr(validFrom));
  if (replaced) *replaced = count;
  return out;
}

}  // namespace foundation
