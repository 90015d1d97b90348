#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Result.h"

namespace foundation {

// The JSON value type of the whole project. JSON null is distinct from an absent key, booleans
// stay distinct from numbers, integers stay integers.
using Json = nlohmann::json;

// Parses a JSON text (objects, arrays or scalars); a malformed text is an error, never a throw.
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
