/*
 * Answers small questions about a text and escapes it for URLs by delegating to the platform's
 * text, regex and collation helpers. What is added here is the treatment of empty and missing
 * input.
 */
#include "Source/shell/NSStringAddon.h"

#include "platform/foundation/Collator.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/Text.h"

std::string NSStringAddon::urlSafeString(std::string_view text) {
  return foundation::PercentEncoding::encodeComponent(text);
}

bool NSStringAddon::containsRedableText(std::string_view text) {
  return !foundation::Text::trimmingWhitespaceAndNewlines(text).empty();
}

bool NSStringAddon::matchesRegex(const std::string& text, const std::string& pattern) {
  return foundation::Regex::matches(text, pattern);
}

bool NSStringAddon::noNumbers(std::string_view text) { return !foundation::Text::containsDecimalDigit(text); }

// The empty text is accepted before the digit test is asked.
bool NSStringAddon::onlyNumbers(std::string_view text) {
  return text.empty() || foundation::Text::isAllDecimalDigits(text);
}

bool NSStringAddon::caseInsensitiveContainsText(std::string_view text, const std::optional<std::string>& part) {
  // Tested first, because the optional may be dereferenced below only when it holds a text.
  if (!part || part->empty()) return false;
  return foundation::Collator::containsCaseInsensitive(text, *part);
}
