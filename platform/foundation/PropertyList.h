#pragma once

#include <filesystem>
#include <string_view>

#include "platform/foundation/JsonFwd.h"
#include "platform/foundation/Result.h"

namespace foundation {

// XML property lists (the "plist" resources) read into JSON values:
//   dict → object, array → array, string → string, integer → integer, real → floating point,
//   true/false → boolean, date → string in "yyyy-MM-dd'T'HH:mm:ss'Z'" (UTC, as written in the
//   file), data → string holding the base64 text with white space removed.
// A malformed document (bad XML, unknown element, dict key without value, bad number) is an
// error naming what is wrong; it never crashes. The whole text of a <string> is read, across
// comments and CDATA sections. Binary property lists are not read: they are an error that says so.
class PropertyList {
 public:
  // Whether the bytes are a binary property list ("bplist…").
  static bool isBinary(std::string_view bytes);
  static Result<Json> parse(std::string_view xml);
  static Result<Json> load(const std::filesystem::path& path);
};

}  // namespace foundation
