#pragma once

#include <optional>
#include <string>
#include <string_view>

// Dashes for a bare UUID.
class NSStringRedemption1 {
 public:
  // A 32-character text without "-" grouped 8-4-4-4-12; nothing for anything else.
  static std::optional<std::string> UUIDWithDashes(std::string_view text);
};
