/*
 * Implements the JSON map that records are put together in. Reads by key go through
 * objectForKeyWithValidation and optional JSON input goes through dictionaryWithDictionary, so the
 * rules for null and for values that are not maps each sit in one place. The writers assign into
 * dictionary_ and replace what the key held; the rvalue overloads move the map instead of copying
 * a whole tree.
 */
#include "metrics/KXSpoorixDictionary.h"

#include "metrics/Pod/Categories/NSDictionary+JSONFile.h"

// Starts as an empty object rather than JSON null, so description() of a new builder gives {}.
KXSpoorixDictionary::KXSpoorixDictionary() : dictionary_(Json::object()) {}

KXSpoorixDictionary::KXSpoorixDictionary(const Json& dictionary)
    : dictionary_(dictionary.is_object() ? dictionary : Json::object()) {}

std::optional<KXSpoorixDictionary> KXSpoorixDictionary::dictionaryWithDictionary(
    const std::optional<Json>& value) {
  if (!value || !value->is_object()) return std::nullopt;
  return KXSpoorixDictionary(*value);
}

std::optional<KXSpoorixDictionary> KXSpoorixDictionary::dictionaryFromJSONFilePath(
    const std::optional<std::filesystem::path>& path) {
  // Going through dictionaryWithDictionary turns a result that is not an object, such as a
  // top-level array, into nothing, where the constructor would give an empty map.
  return dictionaryWithDictionary(NSDictionaryJSONFile::dictionaryFromJSONFilePath(path));
}

std::optional<KXSpoorixDictionary> KXSpoorixDictionary::dictionaryFromJSONData(
    const std::optional<std::string>& data) {
  return dictionaryWithDictionary(NSDictionaryJSONFile::dictionaryFromJSONData(data));
}

std::optional<foundation::Json> KXSpoorixDictionary::objectForKeyWithValidation(
    const std::string& key) const {
  auto it = dictionary_.find(key);
  // The null check is needed because the constructor takes a map over as it is: {"a": null} can
  // sit in dictionary_, and allKeys() still lists "a".
  if (it == dictionary_.end() || it->is_null()) return std::nullopt;
  return *it;
}

std::optional<foundation::Json> KXSpoorixDictionary::objectForKey(const std::string& key) const {
  return objectForKeyWithValidation(key);
}

std::optional<KXSpoorixDictionary> KXSpoorixDictionary::dictionaryForKey(const std::string& key) const {
  return dictionaryWithDictionary(objectForKeyWithValidation(key));
}

std::optional<foundation::Json> KXSpoorixDictionary::objectForKeys(
    const std::vector<std::string>& keys) const {
  // Walks from the back, so later keys take priority. With keys a, b, c and values for a and b
  // only, the value of b is returned; an empty list gives nothing.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    if (auto value = objectForKey(*it)) return value;
  }
  return std::nullopt;
}

void KXSpoorixDictionary::setObject(const Json& value, const std::string& key) {
  // Null therefore cannot be used to clear a key: if it held 1, it still holds 1 afterwards.
  if (value.is_null()) return;
  dictionary_[key] = value;
}

void KXSpoorixDictionary::setObject(Json&& value, const std::string& key) {
  if (value.is_null()) return;
  dictionary_[key] = std::move(value);
}

void KXSpoorixDictionary::setObject(KXSpoorixDictionary&& value, const std::string& key) {
  // The source builder has given its map away after this and should not be read again.
  dictionary_[key] = std::move(value.dictionary_);
}

void KXSpoorixDictionary::setObject(std::vector<KXSpoorixDictionary>&& list, const std::string& key) {
  Json array = Json::array();
  for (auto& element : list) array.push_back(std::move(element.dictionary_));
  dictionary_[key] = std::move(array);
}

void KXSpoorixDictionary::setObject(const std::string& value, const std::string& key) {
  dictionary_[key] = value;
}

void KXSpoorixDictionary::setObject(const KXSpoorixDictionary& value, const std::string& key) {
  dictionary_[key] = value.dictionary_;
}

void KXSpoorixDictionary::setObject(const std::vector<KXSpoorixDictionary>& list,
                                    const std::string& key) {
  Json array = Json::array();
  for (const auto& element : list) array.push_back(element.dictionary_);
  dictionary_[key] = std::move(array);
}

void KXSpoorixDictionary::setObject(const char* value, const std::string& key) {
  // A null pointer is skipped, since building a std::string from one is undefined behaviour.
  if (value) dictionary_[key] = std::string(value);
}


std::vector<std::string> KXSpoorixDictionary::allKeys() const {
  std::vector<std::string> keys;
  for (auto it = dictionary_.begin(); it != dictionary_.end(); ++it) keys.push_back(it.key());
  return keys;
}

std::string KXSpoorixDictionary::description() const { return dictionary_.dump(); }

foundation::Json KXSpoorixDictionary::encodeWithCoder() const {
  return Json{{"dictionary", dictionary_}};
}

std::optional<KXSpoorixDictionary> KXSpoorixDictionary::initWithCoder(const Json& archive) {
  if (!archive.is_object()) return std::nullopt;
  auto it = archive.find("dictionary");
  // An archive object without a usable map still gives an empty builder; only an archive that is
  // not an object at all gives nothing.
  if (it == archive.end() || !it->is_object()) return KXSpoorixDictionary();
  return KXSpoorixDictionary(*it);
}
