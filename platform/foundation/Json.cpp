#include "platform/foundation/Json.h"

#include <cmath>

#include "platform/foundation/Bundle.h"

namespace foundation {

Result<Json> parseJson(std::string_view text) {
  // Exceptions stay inside this function; callers get an error value.
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return Result<Json>::failure(e.what());
  }
}

Result<Json> loadJsonFile(const std::filesystem::path& path) {
  auto bytes = Bundle::readFile(path);
  if (!bytes) return bytes.error();
  auto parsed = parseJson(*bytes);
  if (!parsed) return Error{path.filename().string() + ": " + parsed.error().message};
  return parsed;
}

namespace {

bool validInside(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::string:
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return true;
    case Json::value_t::number_float:
      return std::isfinite(v.get<double>());
    case Json::value_t::array:
    case Json::value_t::object:
      for (const auto& item : v) {
        if (!validInside(item)) return false;
      }
      return true;
    default:
      return false;  // binary, discarded
  }
}

}  // namespace

bool isValidJsonBody(const Json& value) {
  if (!value.is_object() && !value.is_array()) return false;
  return validInside(value);
}

std::string compactJson(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace foundation
