/*
 * Fills a format text by scanning it from left to right: plain stretches are copied, and each "%"
 * is parsed into a conversion description that goes to the rendering helpers with the chosen
 * argument. The helpers build sign and digits apart and leave the width to one padding step. No
 * state is kept between calls, and text that does not parse as a placeholder is output, not an
 * error.
 */
#include "Source/shell/KVFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Precision is optional because an explicit 0 differs from none: under "%f" it gives no decimals
// instead of six.
struct Conversion {
  bool leftAlign = false;
  bool plusSign = false;
  bool spaceSign = false;
  bool zeroPad = false;
  bool alternate = false;
  int width = 0;
  std::optional<int> precision;
  char conversion = 0;
};

constexpr int kMaxWidth = 4096;  // keeps a hostile "%999999999d" from allocating gigabytes

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads digits at `i`; false when there are none or they make an unreasonable number.
bool readNumber(std::string_view text, std::size_t& i, int& out) {
  const std::size_t start = i;
  // The limit is checked at every digit, so the value cannot overflow however long the run is. On
  // false, `i` may already stand inside the digits.
  long long value = 0;
  while (i < text.size() && isDigit(text[i])) {
    value = value * 10 + (text[i] - '0');
    if (value > kMaxWidth) return false;
    ++i;
  }
  out = static_cast<int>(value);
  return i > start;
}

// Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "é", two bytes long, takes one
// place of a width.
std::size_t codePointCount(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string decimalDigits(unsigned long long value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

std::string shortestDouble(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

std::string formattedDouble(double value, const Conversion& conversion) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return "inf";  // the sign is added by the caller
  // With the cap, the largest double makes 309 digits, a point and 100 decimals: 410 characters,
  // which fit the buffer.
  const int precision = std::min(conversion.precision.value_or(6), 100);
  // Large enough for any double in fixed form with 100 decimals.
  char buffer[512];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, precision);
  if (ec != std::errc()) return shortestDouble(std::fabs(value));
  return std::string(buffer, end);
}

// Pads `body` (with its sign in front) to the width.
std::string pad(std::string sign, std::string body, const Conversion& conversion, bool numeric) {
  // The sign comes apart from the body so that zeros go between them: -42 under "%05d" has length
  // 3, gets two zeros and prints "-0042". Left alignment beats zero padding, and a text longer
  // than the width is never cut.
  const std::size_t length = codePointCount(sign) + codePointCount(body);
  if (conversion.width <= 0 || length >= static_cast<std::size_t>(conversion.width)) return sign + body;
  const std::size_t fill = static_cast<std::size_t>(conversion.width) - length;
  if (conversion.leftAlign) return sign + body + std::string(fill, ' ');
  if (numeric && conversion.zeroPad) return sign + std::string(fill, '0') + body;
  return std::string(fill, ' ') + sign + body;
}

std::string signFor(bool negative, const Conversion& conversion) {
  if (negative) return "-";
  if (conversion.plusSign) return "+";
  return "";
}

std::string renderInteger(bool negative, unsigned long long magnitude, const Conversion& conversion) {
  std::string digits = decimalDigits(magnitude);
  // Precision is the least number of digits: 7 under "%.3d" prints "007", and 0 under "%.0d"
  // prints no digit.
  if (conversion.precision) {
    if (*conversion.precision == 0 && magnitude == 0) digits.clear();
    if (digits.size() < static_cast<std::size_t>(*conversion.precision))
      digits.insert(0, static_cast<std::size_t>(*conversion.precision) - digits.size(), '0');
  }
  Conversion padding = conversion;
  // As in C, a precision switches zero padding off; the rest of the width is filled with spaces.
  if (conversion.precision) padding.zeroPad = false;
  return pad(signFor(negative, conversion), digits, padding, true);
}

std::string renderNumber(double value, const Conversion& conversion) {
  // signbit also catches negative zero, so -0.0 keeps its minus. Infinity and NaN are padded with
  // spaces even under the "0" flag.
  return pad(signFor(std::signbit(value) && !std::isnan(value), conversion), formattedDouble(value, conversion),
             conversion, !std::isinf(value) && !std::isnan(value));
}

// The placeholder's letter picks the case, then the kind the argument holds picks the rendering.
// Every combination has an answer, so a mismatch still prints.
std::string render(const KVFormatArgument& argument, const Conversion& conversion) {
  const auto& value = argument.value();
  switch (conversion.conversion) {
    case '@': case 's': {
      if (std::holds_alternative<KVFormatArgument::Nil>(value)) return pad("", "(null)", conversion, false);
      if (auto text = std::get_if<std::string>(&value)) return pad("", *text, conversion, false);
      if (auto whole = std::get_if<long long>(&value)) return pad("", std::to_string(*whole), conversion, false);
      if (auto whole = std::get_if<unsigned long long>(&value)) return pad("", std::to_string(*whole), conversion, false);
      return pad("", shortestDouble(std::get<double>(value)), conversion, false);
    }
    case 'd': case 'i': case 'u': {
      if (auto whole = std::get_if<long long>(&value)) {
        const bool negative = *whole < 0;
        // Subtracting in unsigned arithmetic is defined even for the smallest long long, whose
        // signed negation would overflow; it gives 9223372036854775808.
        const unsigned long long magnitude =
            negative ? 0ULL - static_cast<unsigned long long>(*whole) : static_cast<unsigned long long>(*whole);
        return renderInteger(negative, magnitude, conversion);
      }
      if (auto whole = std::get_if<unsigned long long>(&value)) return renderInteger(false, *whole, conversion);
      if (auto number = std::get_if<double>(&value)) {
        // A double under a whole-number placeholder loses its fraction: -2.7 prints "-2". The
        // limit lies just below 2^64, about 1.845e19, so the cast stays in range; larger values,
        // infinity and NaN print in floating-point form without the placeholder's flags and width.
        const double truncated = std::trunc(*number);
        if (!std::isfinite(truncated) || std::fabs(truncated) > 1.8e19) return renderNumber(*number, Conversion{});
        return renderInteger(truncated < 0, static_cast<unsigned long long>(std::fabs(truncated)), conversion);
      }
      if (auto text = std::get_if<std::string>(&value)) return pad("", *text, conversion, false);
      return pad("", "(null)", conversion, false);
    }
    default: {  // floating point
      if (auto number = std::get_if<double>(&value)) return renderNumber(*number, conversion);
      if (auto whole = std::get_if<long long>(&value)) return renderNumber(static_cast<double>(*whole), conversion);
      if (auto whole = std::get_if<unsigned long long>(&value)) return renderNumber(static_cast<double>(*whole), conversion);
      if (auto text = std::get_if<std::string>(&value)) return pad("", *text, conversion, false);
      return pad("", "(null)", conversion, false);
    }
  }
}

// A letter added here needs its own case in render(), or it falls into the floating-point branch
// there.
bool isConversion(char c) {
  switch (c) {
    case '@': case 's': case 'd': case 'i': case 'u': case 'f':
      return true;
    default:
      return false;
  }
}

// Parses the placeholder that starts with "%" at `start`. Answers its conversion and position
// (0 when sequential) and moves `end` past it; false when the text there is no placeholder.
bool parsePlaceholder(std::string_view text, std::size_t start, Conversion& conversion, int& position,
                      std::size_t& end) {
  std::size_t i = start + 1;
  position = 0;
  // Position: digits followed by "$" (never starting with 0).
  if (i < text.size() && text[i] >= '1' && text[i] <= '9') {
    // Read on a copy, because the same digits may be a width: "%2$d" commits at the "$", while
    // "%12d" leaves `i` in place and 12 is read again below as the width.
    std::size_t j = i;
    int number = 0;
    if (readNumber(text, j, number) && j < text.size() && text[j] == '$') {
      position = number;
      i = j + 1;
    }
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // No " " and "#" flags: "50% off" is text, not a placeholder.
    if (c == '-') conversion.leftAlign = true;
    else if (c == '+') conversion.plusSign = true;
    else if (c == '0') conversion.zeroPad = true;
    else break;
  }
  if (i < text.size() && isDigit(text[i]) && !readNumber(text, i, conversion.width)) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    // A point without digits means precision 0, so "%.f" equals "%.0f".
    int precision = 0;
    if (i < text.size() && isDigit(text[i]) && !readNumber(text, i, precision)) return false;
    conversion.precision = precision;
  }
  // Length modifiers change nothing here: every argument carries its own width.
  if (i + 1 < text.size() && ((text[i] == 'h' && text[i + 1] == 'h') || (text[i] == 'l' && text[i + 1] == 'l')))
    i += 2;
  else if (i < text.size() && (text[i] == 'h' || text[i] == 'l' || text[i] == 'q' || text[i] == 'L' ||
                               text[i] == 'z' || text[i] == 't' || text[i] == 'j'))
    ++i;
  if (i >= text.size() || !isConversion(text[i])) return false;
  conversion.conversion = text[i];
  end = i + 1;
  return true;
}

}  // namespace

std::string KVFormat::format(std::string_view text, std::span<const KVFormatArgument> arguments) {
  std::string out;
  out.reserve(text.size() + 16 * arguments.size());
  std::size_t next = 0;  // the next sequential argument
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t percent = text.find('%', i);
    if (percent == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, percent - i));
    if (percent + 1 < text.size() && text[percent + 1] == '%') {
      out += '%';
      i = percent + 2;
      continue;
    }
    Conversion conversion;
    int position = 0;
    std::size_t end = percent + 1;
    // Only the "%" is written and the scan goes on right behind it, so "%x %d" keeps "%x" and
    // still fills "%d" with the first argument.
    if (!parsePlaceholder(text, percent, conversion, position, end)) {
      out += '%';  // not a placeholder: kept as written
      i = percent + 1;
      continue;
    }
    // Positions count from 1 and leave the sequential counter alone: "%2$@ %@" with "a" and "b"
    // gives "b a".
    const std::size_t index = position > 0 ? static_cast<std::size_t>(position - 1) : next++;
    if (index < arguments.size())
      out += render(arguments[index], conversion);
    else
      out.append(text.substr(percent, end - percent));  // no such argument: kept as written
    // Moves on in the format text alone; rendered output is not scanned, so a "%" inside an
    // argument stays plain text.
    i = end;
  }
  return out;
}
