#pragma once

#include <optional>
#include <string>

#include "platform/foundation/DomainError.h"
#include "platform/foundation/Json.h"

// Steps that the deal, growth, impact-report, booking, payment, review and sales clients share.
class KVClientSupport {
 public:
  // KVError 1000 with the localised "general_error_general_error_response_error": an answer
  // without a body.
  static foundation::DomainError emptyAnswerError();
  // KVError 19000: the back end in use does not offer the operation; nothing was sent.
  static foundation::DomainError notOfferedError();
  // Writes the KVError of `code` to the remote log.
  static void logKVErrorWithCode(long code, const std::string& file, const std::string& method);
  static void logError(const foundation::DomainError& error, const std::string& file, const std::string& method);

  // The answer when it is a JSON object; nothing for no body and for any other kind.
  static std::optional<foundation::Json> objectAnswer(const std::optional<foundation::Json>& answer);
  // The object under `key`, an empty object when it is missing or of another kind.
  static foundation::Json objectForKey(const foundation::Json& dictionary, const char* key);
  // The array under `key`, an empty array when it is missing or of another kind.
  static foundation::Json arrayForKey(const foundation::Json& dictionary, const char* key);
  // A text under `key` that is not empty (numbers in decimal); nothing otherwise. Identifiers
  // and statuses are read so: an empty one is as good as none.
  static std::optional<std::string> nonEmptyString(const foundation::Json& dictionary, const char* key);
  // The first element of the array under `key` when it is an object, else an empty object.
  static foundation::Json firstObjectForKey(const foundation::Json& dictionary, const char* key);
};
