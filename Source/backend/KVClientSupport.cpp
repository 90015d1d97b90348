/*
 * Builds the errors, the merchant path prefix and the JSON lookups that API clients have in
 * common. The functions are static and keep no state of their own, so they can be called in any
 * order. Lookups fall back on shared empty values, which lets a caller chain them without checking
 * for missing parts.
 */
#include "Source/backend/KVClientSupport.h"

#include "Source/backend/KVJSON.h"
#include "Source/backend/KVRemoteErrorLogger.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"

using foundation::DomainError;
using foundation::Json;

DomainError KVClientSupport::emptyAnswerError() {
  return KVError::errorWithCode(
      1000, KVLocalizationManager::sharedInstance().localizedStringForKey("general_error_general_error_response_error"));
}

bool KVClientSupport::isNoStoreError(const DomainError& error) {
  const auto& info = error.userInfo();
  // User info that is not an object has no reason to look up; end() then makes the test below fail
  // before the iterator is dereferenced.
  const auto reason = info.is_object() ? info.find("reason") : info.end();
  return error.domain() == emptyAnswerError().domain() && error.code() == 1000 && reason != info.end() &&
         *reason == "no object store";
}

DomainError KVClientSupport::noStoreError() {
  DomainError error = emptyAnswerError();
  // A copy is edited and set back. Domain and code stay those of emptyAnswerError(), as
  // isNoStoreError expects; the reason alone tells the two errors apart.
  auto info = error.userInfo();
  info["reason"] = "no object store";
  error.setUserInfo(std::move(info));
  return error;
}

DomainError KVClientSupport::notOfferedError() { return KVError::errorWithCode(KVError::kNotOfferedOnThisBackEnd); }

void KVClientSupport::logKVErrorWithCode(long code, const std::string& file, const std::string& method) {
  logError(KVError::errorWithCode(code), file, method);
}

void KVClientSupport::logError(const DomainError& error, const std::string& file, const std::string& method) {
  KVRemoteErrorLogger::shared()->logError(error, std::nullopt, file, method);
}

std::shared_ptr<KVPathMaker> KVClientSupport::merchantPath(const KVAPIClient& client) {
  auto maker = client.createKVAPIPath()("v2");
  // Components are joined in the order of appending, so the country code has to come between "v2"
  // and "merchants".
  client.appendCountryCodePathPart(*maker);
  maker->appendPathComponent(std::string("merchants"));
  maker->appendRequiredPathComponent(client.merchantUUID(), "merchant UUID");
  return maker;
}

std::optional<Json> KVClientSupport::objectAnswer(const std::optional<Json>& answer) {
  if (!answer || !answer->is_object()) return std::nullopt;
  return answer;
}

const Json& KVClientSupport::objectForKey(const Json& dictionary, const char* key) {
  return KVJSON::dictionaryOrEmptyForKey(dictionary, key);
}

const Json& KVClientSupport::arrayForKey(const Json& dictionary, const char* key) {
  return KVJSON::arrayOrEmptyForKey(dictionary, key);
}

const Json& KVClientSupport::emptyObject() { return KVJSON::emptyDictionary(); }

const Json& KVClientSupport::firstObjectForKey(const Json& dictionary, const char* key) {
  const Json& list = arrayForKey(dictionary, key);
  // Later elements are not tried: [1, {"a": 2}] gives the empty object.
  if (!list.empty() && list.front().is_object()) return list.front();
  return emptyObject();
}

std::optional<std::string> KVClientSupport::nonEmptyString(const Json& dictionary, const char* key) {
  auto text = KVJSON::stringForKey(dictionary, key);
  if (text && text->empty()) return std::nullopt;
  return text;
}
