/*
 * Turns percent-encoded text into plain text and back, splits query or form text into pairs, and
 * compares or lowers text by letter case. parseFormText cuts the text up first and then hands each
 * half to percentDecode, which reads its digits through hexValue. The functions keep no state, so
 * they can be called in any order.
 */
#include "sandbox/Text.h"

#include <cctype>

namespace sandbox {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must lie inside the text: "%41" gives 4 * 16 + 1 = 65, "A", while "%4" at the
    // end or "%zz" is copied as it stands.
    if (c == '%' && i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

std::string percentEncode(std::string_view text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Unsigned, since isalnum is undefined for negative values and c >> 4 has to index 0 to 15.
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> parseFormText(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // After the last part start becomes size + 1, which ends the loop. Empty parts, as in
  // "a=1&&b=2", add no pair.
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (!part.empty()) {
      // Split at the first "=" before decoding, so "a=b%3Dc" gives the value "b=c".
      const std::size_t eq = part.find('=');
      if (eq == std::string_view::npos) {
        pairs.emplace_back(percentDecode(part, true), std::string());
      } else {
        pairs.emplace_back(percentDecode(part.substr(0, eq), true),
                           percentDecode(part.substr(eq + 1), true));
      }
    }
    start = end + 1;
  }
  return pairs;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string lowered(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace sandbox
