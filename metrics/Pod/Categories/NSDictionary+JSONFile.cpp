/*
 * Turns a file or a block of bytes into JSON: the path form reads the file and hands its bytes to
 * the data form, and a failure at either step drops its reason.
 */
#include "metrics/Pod/Categories/NSDictionary+JSONFile.h"

#include "platform/foundation/Files.h"

std::optional<foundation::Json> NSDictionaryJSONFile::dictionaryFromJSONFilePath(
    const std::optional<std::filesystem::path>& path) {
  if (!path) return std::nullopt;
  auto bytes = foundation::Files::read(*path);
  if (!bytes.ok()) return std::nullopt;
  return dictionaryFromJSONData(bytes.value());
}

std::optional<foundation::Json> NSDictionaryJSONFile::dictionaryFromJSONData(
    const std::optional<std::string>& data) {
  if (!data) return std::nullopt;
  auto parsed = foundation::parseJson(*data);
  if (!parsed.ok()) return std::nullopt;
  return std::move(*parsed);
}
