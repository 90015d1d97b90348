#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

// JSON resources and files.
class KVJSONLoader {
 public:
  // The parsed value, or nothing for a missing, empty or unreadable file and for invalid JSON
  // (which is logged).
  static std::optional<foundation::Json> loadJSONFrom(const std::filesystem::path& path);
  // The resource "<name>.json" of the main bundle; nothing, quietly, when there is none.
  static std::optional<foundation::Json> loadJSONNamed(const std::string& name);
};
