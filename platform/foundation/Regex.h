#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"

namespace foundation {

// ICU regular expressions over UTF-8 text. An invalid pattern is an error from make(), never a
// crash. Ranges are byte offsets into the UTF-8 text. Safe to share between threads (each call
// makes its own matcher).
class Regex {
 public:
  struct Options {
    bool caseInsensitive = false;
    bool multiline = false;  // ^ and $ match at line breaks
  };

  struct Match {
    std::size_t location = 0;  // byte offset of the whole match
    std::size_t length = 0;
    // groups[0] is the whole match; a group that did not take part is nothing.
    std::vector<std::optional<std::string>> groups;
  };

  static Result<Regex> make(const std::string& pattern, Options options);
  static Result<Regex> make(const std::string& pattern) { return make(pattern, Options{}); }

  const std::string& pattern() const { return pattern_; }

  std::optional<Match> firstMatch(const std::string& text) const;
  std::vector<Match> allMatches(const std::string& text) const;
  // Whether the pattern matches anywhere in `text`.
  bool matches(const std::string& text) const { return firstMatch(text).has_value(); }
  // Every match replaced by `replacement` ("$1" refers to a group, "\$" is a dollar sign).
  std::string replaceAll(const std::string& text, const std::string& replacement) const;

  // `pattern` matches anywhere in `text`; an invalid pattern answers false.
  static bool matches(const std::string& text, const std::string& pattern);

 private:
  struct Compiled;
  Regex(std::string pattern, std::shared_ptr<const Compiled> compiled)
      : pattern_(std::move(pattern)), compiled_(std::move(compiled)) {}
  std::string pattern_;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace foundation
