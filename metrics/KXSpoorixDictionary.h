#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

// The builder every tracking record is assembled in: a map from text keys to JSON values that
// stores a value only when one is present and never hands JSON null back out.
class KXSpoorixDictionary {
 public:
  using Json = foundation::Json;

  KXSpoorixDictionary();
  // A copy of `dictionary`; anything that is not an object gives an empty map.
  explicit KXSpoorixDictionary(const Json& dictionary);

  // A wrapper of a copy when `value` is an object; nothing for anything else.
  static std::optional<KXSpoorixDictionary> dictionaryWithDictionary(const std::optional<Json>& value);
  static std::optional<KXSpoorixDictionary> dictionaryFromJSONFilePath(
      const std::optional<std::filesystem::path>& path);
  static std::optional<KXSpoorixDictionary> dictionaryFromJSONData(const std::optional<std::string>& data);

  // The stored value; nothing when absent or JSON null.
  std::optional<Json> objectForKeyWithValidation(const std::string& key) const;
  // As above (a nested map comes back as a copy, so changing it changes nothing here).
  std::optional<Json> objectForKey(const std::string& key) const;
  // A nested map as a new builder holding a copy; nothing when the value is not a map.
  std::optional<KXSpoorixDictionary> dictionaryForKey(const std::string& key) const;
  // The value of the last key in `keys` that has one.
  std::optional<Json> objectForKeys(const std::vector<std::string>& keys) const;

  // Nothing leaves the key as it was (neither set nor removed).
  template <typename T>
  void setObject(const std::optional<T>& value, const std::string& key) {
    if (value) setObject(*value, key);
  }
  template <typename T>
  void setObject(std::optional<T>&& value, const std::string& key) {
    if (value) setObject(std::move(*value), key);
  }
  // JSON null is treated as nothing.
  void setObject(const Json& value, const std::string& key);
  void setObject(Json&& value, const std::string& key);
  void setObject(const std::string& value, const std::string& key);
  void setObject(const char* value, const std::string& key);
  // A nested builder is stored as its plain map; so is each builder of a list.
  void setObject(const KXSpoorixDictionary& value, const std::string& key);
  void setObject(KXSpoorixDictionary&& value, const std::string& key);
  void setObject(const std::vector<KXSpoorixDictionary>& list, const std::string& key);
  void setObject(std::vector<KXSpoorixDictionary>&& list, const std::string& key);

  // A plain copy of the map (what is handed on for writing); a builder that is done with gives
  // its map up instead.
  Json unmutableCopy() const& { return dictionary_; }
  Json unmutableCopy() && { return std::move(dictionary_); }
  const Json& dictionary() const { return dictionary_; }
  std::vector<std::string> allKeys() const;
  std::string description() const;
  bool empty() const { return dictionary_.empty(); }

  // Keyed archiving: the map under "dictionary".
  Json encodeWithCoder() const;
  static std::optional<KXSpoorixDictionary> initWithCoder(const Json& archive);

  bool operator==(const KXSpoorixDictionary& other) const { return dictionary_ == other.dictionary_; }

 private:
  Json dictionary_;
};
