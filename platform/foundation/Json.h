#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonFwd.h"

#include "platform/foundation/Result.h"

namespace foundation {

// The JSON value type of the whole project (declared in JsonFwd.h). JSON null is distinct from an
// absent key, booleans stay distinct from numbers, integers stay integers.

// Arrays and objects nested deeper than this are refused when parsed, so that no walk over a
// parsed value (copy, serialisation, redaction, the typed reads) can run out of stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Parses a JSON text (objects, arrays or scalars); a malformed text, or one nested deeper than
// kMaxJsonDepth, is an error, never a throw. Integers keep their exact value: one outside both
// 64-bit ranges (below the signed minimum or above the unsigned maximum) is kept as the text of
// its digits, never rounded to a floating-point number.
Result<Json> parseJson(std::string_view text);
// Reads and parses a JSON file (a resource such as "appium"/"json").
Result<Json> loadJsonFile(const std::filesystem::path& path);

// Whether `value` may be sent as a request body: the top level is an object or an array and
// everything inside is a string, a finite number, an array, an object or null. (Booleans are
// numbers to the platform and are accepted.)
bool isValidJsonBody(const Json& value);

// Compact serialisation without white space between tokens; invalid UTF-8 is replaced, not thrown.
std::string compactJson(const Json& value);

}  // namespace foundation
