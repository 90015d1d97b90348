#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text tests and URL-safe escaping shared by the clients and the redemption screens.
class NSStringAddon {
 public:
  // UTF-8 percent-encoding of everything except A–Z a–z 0–9 "-" "_" ".".
  static std::string urlSafeString(std::string_view text);
  // Something other than white space and line breaks.
  static bool containsRedableText(std::string_view text);
  // The pattern matches somewhere; an invalid pattern answers false.
  static bool matchesRegex(const std::string& text, const std::string& pattern);
  // No Unicode decimal digit.
  static bool noNumbers(std::string_view text);
  // Only Unicode decimal digits (true for the empty text).
  static bool onlyNumbers(std::string_view text);
  // `part` occurs ignoring case; an empty or missing part is never found.
  static bool caseInsensitiveContainsText(std::string_view text, const std::optional<std::string>& part);
};
