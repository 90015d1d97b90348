#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/TimeZone.h"
#include "platform/store/Value.h"

// Typed reads of decoded JSON answers. A read never fails: a missing key, JSON null or a value
// of the wrong kind gives the caller's default, and texts and numbers convert on the way
// (a number read as text prints in decimal, true as "1"; a text read as a number reads its
// leading number). Reads on anything that is not a JSON object give the default too.
class KVJSON {
 public:
  using Json = foundation::Json;

  // The wire forms of dates in answers, read in UTC.
  static constexpr const char* kDateFormatZ = "yyyy-MM-dd'T'HH:mm:ss'Z'";
  static constexpr const char* kDateFormatMilliseconds = "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'";
  static constexpr const char* kDateFormatDay = "yyyy-MM-dd";

  static std::optional<std::string> stringForKey(const Json& dictionary, std::string_view key,
                                                 std::optional<std::string> defaultValue = {});
  // The number itself (booleans included), a text's leading number, else the default.
  static std::optional<store::Value> numberForKey(const Json& dictionary, std::string_view key,
                                                  std::optional<store::Value> defaultValue = {});
  static bool boolForKey(const Json& dictionary, std::string_view key, bool defaultValue);
  static int integerForKey(const Json& dictionary, std::string_view key, int defaultValue);
  static long long longLongForKey(const Json& dictionary, std::string_view key,
                                  long long defaultValue);
  static float floatForKey(const Json& dictionary, std::string_view key, float defaultValue);
  static double doubleForKey(const Json& dictionary, std::string_view key, double defaultValue);
  // A text as its UTF-8 bytes; any other value (numbers, arrays, objects, null) as its compact
  // JSON serialisation; a missing key gives the default.
  static std::optional<std::string> dataForKey(const Json& dictionary, std::string_view key,
                                               std::optional<std::string> defaultValue = {});
  static std::optional<Json> arrayForKey(const Json& dictionary, std::string_view key,
                                         std::optional<Json> defaultValue = {});
  static std::optional<Json> dictionaryForKey(const Json& dictionary, std::string_view key,
                                              std::optional<Json> defaultValue = {});
  // The array (object) under the key by reference, for mappings that walk an answer: a shared
  // empty array (object) when the key is missing or holds another kind. Nothing is copied; the
  // reference lives as long as `dictionary`.
  static const Json& arrayOrEmptyForKey(const Json& dictionary, std::string_view key);
  static const Json& dictionaryOrEmptyForKey(const Json& dictionary, std::string_view key);
  static const Json& emptyArray();
  static const Json& emptyDictionary();

  // A text parsed whole with the format, in the POSIX locale and the Gregorian calendar, in
  // the given zone; anything else gives the default.
  static std::optional<foundation::Date> dateForKey(
      const Json& dictionary, std::string_view key, const std::string& format,
      const foundation::TimeZone& zone, std::optional<foundation::Date> defaultValue = {});
  static std::optional<foundation::Date> localDateForKey(
      const Json& dictionary, std::string_view key, const std::string& format,
      std::optional<foundation::Date> defaultValue = {});
  static std::optional<foundation::Date> utcDateForKey(
      const Json& dictionary, std::string_view key, const std::string& format,
      std::optional<foundation::Date> defaultValue = {});
  // Seconds since 2001-01-01 UTC of a text "YYYY-MM-DDTHH:MM:SS" (anything from the first "."
  // on ignored), read in UTC. A missing key gives 0; any other value, or a text of another
  // form, 1970-01-01 00:00:00 UTC.
  static double recordDateForKey(const Json& dictionary, std::string_view key);

  // Copies without the entries whose value is null or the empty text.
  static Json dictionaryRemovingEmptyEntries(const Json& dictionary);
  static store::Dictionary dictionaryRemovingEmptyEntries(const store::Dictionary& dictionary);
  // The same on a dictionary the caller hands over: the entries are removed in place.
  static store::Dictionary dictionaryRemovingEmptyEntries(store::Dictionary&& dictionary);
  // dictionaryRemovingEmptyEntries, then every text value percent-encoded once (URL-safe form).
  static Json urlSafeDictionary(const Json& dictionary);

  // The same reads on a dictionary being persisted (the values the entity writers hold).
  static std::optional<std::string> stringForKey(const store::Dictionary& dictionary,
                                                 std::string_view key,
                                                 std::optional<std::string> defaultValue = {});

  // The decimal text of a number as the platform prints it ("42", "12.5", booleans "1"/"0").
  static std::string stringValueOfNumber(const Json& number);
  static std::string stringValueOfNumber(const store::Value& number);

  // A decoded JSON value as a store value (arrays and objects deeply).
  static store::Value storeValue(const Json& value);
};

// Null for an absent value, so that a dictionary can be built in one step and then cleaned
// with dictionaryRemovingEmptyEntries.
template <typename T>
store::Value NullIfNil(const std::optional<T>& value) {
  if (!value) return store::Value();
  return store::Value(*value);
}
inline store::Value NullIfNil(const std::optional<store::Value>& value) {
  return value ? *value : store::Value();
}
// A text or value read for the purpose moves into the store value.
inline store::Value NullIfNil(std::optional<std::string>&& value) {
  return value ? store::Value(std::move(*value)) : store::Value();
}
inline store::Value NullIfNil(std::optional<store::Value>&& value) {
  return value ? std::move(*value) : store::Value();
}
inline store::Value NullIfNil(const std::optional<foundation::Json>& value) {
  return value ? KVJSON::storeValue(*value) : store::Value();
}
