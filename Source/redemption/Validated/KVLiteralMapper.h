#pragma once

#include <optional>
#include <string>

// Names the channel of an earlier redemption by its source type.
class KVLiteralMapper {
 public:
  // The localisation key: "merchant-mobile", "merchant-web" and "user-mobile" (exactly, letter
  // case counts) have their own; anything else, or none, is "redemption_by_unknown".
  static std::string sourceTypeForKey(const std::optional<std::string>& sourceType);
};
