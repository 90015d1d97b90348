#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Source/backend/KVAPIClient.h"
#include "Source/backend/KVPathMaker.h"
#include "platform/foundation/DomainError.h"
#include "platform/foundation/Json.h"

// Steps that the client families share.
class KVClientSupport {
 public:
  // KVError 1000 with the localised "general_error_general_error_response_error": an answer
  // without a body (or without a usable one).
  static foundation::DomainError emptyAnswerError();
  // KVError 1000 (the text of emptyAnswerError(), user info "reason" = "no object store"): the
  // object store that an answer would be read into does not exist (any more).
  static foundation::DomainError noStoreError();
  static bool isNoStoreError(const foundation::DomainError& error);
  // KVError 19000: the back end in use does not offer the operation; nothing was sent.
  static foundation::DomainError notOfferedError();
  // Writes the KVError of `code` to the remote log.
  static void logKVErrorWithCode(long code, const std::string& file, const std::string& method);
  static void logError(const foundation::DomainError& error, const std::string& file, const std::string& method);

  // "v2/merchants/<merchant UUID>" on the US back end, "v2/<cc>/merchants/<merchant UUID>" on
  // EMEA; a missing UUID (or, on EMEA, country code) refuses the request.
  static std::shared_ptr<KVPathMaker> merchantPath(const KVAPIClient& client);

  // The failure handler of a request step: the client's log hook, then the completion (when
  // there is one) with nothing (null, no value, false) and the error.
  template <class Completion>
  static KVAPIClient::FailureHandler onFailure(std::shared_ptr<KVAPIClient> client, Completion completion) {
    return [client = std::move(client), completion = std::move(completion)](
               const KVAPIClient::Task& task, const foundation::DomainError& error) {
      client->logError(error, task);
      if (completion) completion({}, error);
    };
  }

  // The success handler of a request step that reads a JSON object: nothing happens without a
  // completion; an answer that is not an object completes with nothing and emptyAnswerError();
  // otherwise `handle(answer, completion)` maps it and completes.
  template <class Completion, class Handle>
  static KVAPIClient::SuccessHandler onObjectAnswer(Completion completion, Handle handle) {
    return [completion = std::move(completion), handle = std::move(handle)](
               const KVAPIClient::Task&, const std::optional<foundation::Json>& response) {
      if (!completion) return;
      // The answer is handed on by reference: a mapping reads it where it lies.
      if (!response || !response->is_object()) {
        completion({}, emptyAnswerError());
        return;
      }
      handle(*response, completion);
    };
  }

  // The same for a step that reads a missing or non-object answer as an empty object.
  template <class Completion, class Handle>
  static KVAPIClient::SuccessHandler onAnswer(Completion completion, Handle handle) {
    return [completion = std::move(completion), handle = std::move(handle)](
               const KVAPIClient::Task&, const std::optional<foundation::Json>& response) {
      if (!completion) return;
      handle(response && response->is_object() ? *response : emptyObject(), completion);
    };
  }

  // The answer when it is a JSON object; nothing for no body and for any other kind.
  static std::optional<foundation::Json> objectAnswer(const std::optional<foundation::Json>& answer);
  // The object under `key`, an empty object when it is missing or of another kind. By
  // reference: nothing is copied, and the reference lives as long as `dictionary`.
  static const foundation::Json& objectForKey(const foundation::Json& dictionary, const char* key);
  // The array under `key`, an empty array when it is missing or of another kind (by reference).
  static const foundation::Json& arrayForKey(const foundation::Json& dictionary, const char* key);
  // A shared empty object.
  static const foundation::Json& emptyObject();
  // A text under `key` that is not empty (numbers in decimal); nothing otherwise. Identifiers
  // and statuses are read so: an empty one is as good as none.
  static std::optional<std::string> nonEmptyString(const foundation::Json& dictionary, const char* key);
  // The first element of the array under `key` when it is an object, else an empty object.
  static const foundation::Json& firstObjectForKey(const foundation::Json& dictionary, const char* key);
};
