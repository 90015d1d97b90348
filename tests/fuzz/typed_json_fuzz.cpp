// Arbitrary JSON answers to the typed reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Source/backend/KVJSON.h"
#include "platform/foundation/Json.h"

namespace {

// Parses the input as JSON and tries the typed reads on it key by key without regard to the
// value's real type, so that mismatches are exercised as much as matches. The whole value then
// goes through the cleaning and conversion helpers. Results are discarded: a run fails only by
// crashing, by an escaping exception or by a sanitizer's report.
void readEverything(const foundation::Json& dictionary, const std::string& key) {
  (void)KVJSON::stringForKey(dictionary, key, std::string("default"));
  (void)KVJSON::numberForKey(dictionary, key);
  (void)KVJSON::boolForKey(dictionary, key, true);
  (void)KVJSON::integerForKey(dictionary, key, -1);
  (void)KVJSON::longLongForKey(dictionary, key, -1);
  (void)KVJSON::floatForKey(dictionary, key, 0.5f);
  (void)KVJSON::doubleForKey(dictionary, key, 0.5);
  (void)KVJSON::dataForKey(dictionary, key);
  (void)KVJSON::arrayForKey(dictionary, key);
  (void)KVJSON::dictionaryForKey(dictionary, key);
  (void)KVJSON::utcDateForKey(dictionary, key, KVJSON::kDateFormatZ);
  (void)KVJSON::utcDateForKey(dictionary, key, KVJSON::kDateFormatMilliseconds);
  (void)KVJSON::localDateForKey(dictionary, key, KVJSON::kDateFormatDay);
  (void)KVJSON::localDateForKey(dictionary, key, KVJSON::kDateFormatMilliseconds);
  (void)KVJSON::recordDateForKey(dictionary, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = foundation::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const foundation::Json& value = *parsed;
  // An array or a plain value adds no keys of its own but is still read with these three, so the
  // reads also meet something that is not a dictionary.
  std::vector<std::string> keys = {"", "id", "missing"};
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
  }
  for (const auto& key : keys) readEverything(value, key);
  // Kept so that the cleaned result can be serialized below, which walks through what the removal
  // left.
  const auto cleaned = KVJSON::dictionaryRemovingEmptyEntries(value);
  (void)KVJSON::urlSafeDictionary(value);
  (void)KVJSON::storeValue(value);
  (void)foundation::compactJson(cleaned);
  return 0;
}
