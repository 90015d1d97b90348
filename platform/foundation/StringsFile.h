#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"

namespace foundation {

using StringsTable = std::map<std::string, std::string>;

// ".strings" tables: lines of `"key" = "value";` with // and /* */ comments, escapes
// (\n \t \r \" \' \\ \0, \Uxxxx and \uxxxx, surrogate pairs joined) and a bare `"key";` meaning
// key = value. Files are UTF-8 (BOM optional) or UTF-16 with a BOM (either byte order).
// Malformed text is an error with its line number, never a crash.
class StringsFile {
 public:
  static Result<StringsTable> parse(std::string_view bytes);
  static Result<StringsTable> load(const std::filesystem::path& path);
};

}  // namespace foundation
