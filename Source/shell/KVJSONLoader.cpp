/*
 * Turns a file into a parsed JSON value; the lookup by name only resolves a main-bundle path and
 * hands it to the loader by path.
 */
#include "Source/shell/KVJSONLoader.h"

#include "Source/shell/KVFormat.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

std::optional<foundation::Json> KVJSONLoader::loadJSONFrom(const std::filesystem::path& path) {
  auto bytes = foundation::Bundle::readFile(path);
  // Returning before the parser keeps an empty file from being logged as a parse error.
  if (!bytes || bytes->empty()) return std::nullopt;
  auto parsed = foundation::parseJson(*bytes);
  if (!parsed) {
    foundation::Log::error(KVFormat::format("%@", {parsed.error().message}));
    return std::nullopt;
  }
  return std::move(parsed).value();
}

std::optional<foundation::Json> KVJSONLoader::loadJSONNamed(const std::string& name) {
  const auto path = foundation::Bundle::main().pathForResource(name, "json");
  if (!path) return std::nullopt;
  return loadJSONFrom(*path);
}
