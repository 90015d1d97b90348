/*
 * Wraps ICU's regular expressions for UTF-8 callers. Making a Regex compiles the pattern once, and
 * copies share the compiled form. Each search converts the text to UTF-16, runs a matcher of its
 * own, and converts positions and groups back to UTF-8. ICU reports failure through a status
 * variable: compiling turns it into an Error, while a search answers with no match, or with the
 * matches found so far, and a replacement with the unchanged text.
 */
#include "platform/foundation/Regex.h"

#include <memory>

#include <unicode/regex.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/detail/Icu.h"

namespace foundation {

// Defined here so that the header needs no ICU types.
struct Regex::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// Byte offset in UTF-8 of a UTF-16 index into `text`.
std::size_t byteOffset(const icu::UnicodeString& text, int32_t index) {
  // Converts the text before the index and counts its bytes: in "éa", index 1 gives 2.
  return detail::fromIcu(text.tempSubString(0, index)).size();
}

}  // namespace

Result<Regex> Regex::make(const std::string& pattern, Options options) {
  uint32_t flags = 0;
  if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options.multiline) flags |= UREGEX_MULTILINE;
  UParseError parseError{};
  UErrorCode status = U_ZERO_ERROR;
  auto compiled = std::make_shared<Compiled>();
  compiled->pattern.reset(icu::RegexPattern::compile(detail::toIcu(pattern), flags, parseError, status));
  if (U_FAILURE(status) || !compiled->pattern) {
    return Error{"invalid regular expression \"" + pattern + "\": " + u_errorName(status) + " at offset " +
                 std::to_string(parseError.offset)};
  }
  return Regex(pattern, std::move(compiled));
}

std::vector<Regex::Match> Regex::allMatches(const std::string& text) const {
  std::vector<Match> out;
  const icu::UnicodeString input = detail::toIcu(text);
  UErrorCode status = U_ZERO_ERROR;
  // The matcher refers to `input` without copying it, so `input` must outlive it.
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
  if (U_FAILURE(status)) return out;
  while (matcher->find(status) && U_SUCCESS(status)) {
    Match m;
    const int32_t start = matcher->start(status), end = matcher->end(status);
    m.location = byteOffset(input, start);
    // For "\d" in "é1" the UTF-16 range 1 to 2 becomes bytes 2 to 3: location 2, length 1.
    m.length = byteOffset(input, end) - m.location;
    for (int32_t g = 0; g <= matcher->groupCount(); ++g) {
      // A start of -1 marks a group that took no part, which keeps it apart from one that matched
      // an empty string.
      if (matcher->start(g, status) < 0) {
        m.groups.emplace_back(std::nullopt);
      } else {
        m.groups.emplace_back(detail::fromIcu(matcher->group(g, status)));
      }
    }
    out.push_back(std::move(m));
  }
  return out;
}

std::optional<Regex::Match> Regex::firstMatch(const std::string& text) const {
  const icu::UnicodeString input = detail::toIcu(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
  if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
  Match m;
  m.location = byteOffset(input, matcher->start(status));
  m.length = byteOffset(input, matcher->end(status)) - m.location;
  for (int32_t g = 0; g <= matcher->groupCount(); ++g) {
    if (matcher->start(g, status) < 0) {
      m.groups.emplace_back(std::nullopt);
    } else {
      m.groups.emplace_back(detail::fromIcu(matcher->group(g, status)));
    }
  }
  return m;
}

std::string Regex::replaceAll(const std::string& text, const std::string& replacement) const {
  const icu::UnicodeString input = detail::toIcu(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
  if (U_FAILURE(status)) return text;
  const icu::UnicodeString out = matcher->replaceAll(detail::toIcu(replacement), status);
  if (U_FAILURE(status)) {
    // A replacement that ICU refuses, such as one naming a group the pattern lacks, is logged and
    // changes nothing.
    Log::warning("Regex: bad replacement for \"", pattern_, "\": ", u_errorName(status));
    return text;
  }
  return detail::fromIcu(out);
}

bool Regex::matches(const std::string& text, const std::string& pattern) {
  auto regex = make(pattern);
  // Compiles the pattern at each call; a caller that repeats one pattern does better to keep a
  // Regex.
  return regex && regex->matches(text);
}

}  // namespace foundation
