#pragma once

#include <optional>
#include <string>
#include <string_view>

// Comparison of the back end's status texts.
class KVStatusText {
 public:
  // Whether a status is there and equals the text, letter case ignored (full Unicode case
  // folding, independent of the locale).
  static bool equalIgnoringCase(const std::optional<std::string>& status, std::string_view text);
};
