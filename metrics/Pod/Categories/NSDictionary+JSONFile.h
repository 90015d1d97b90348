#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

// JSON loaders of the tracking library.
class NSDictionaryJSONFile {
 public:
  // Nothing for no path or an unreadable file; otherwise the parsed file, whatever its top level.
  static std::optional<foundation::Json> dictionaryFromJSONFilePath(
      const std::optional<std::filesystem::path>& path);
  // Nothing for no data or text that is not valid JSON.
  static std::optional<foundation::Json> dictionaryFromJSONData(const std::optional<std::string>& data);
};
