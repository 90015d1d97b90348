/*
 * Fetches pages of unacknowledged messages, stores them, and tells the back end when one has been
 * acknowledged. Each public call builds its path with a path method and hands it to a FromURLPath
 * or FromPath helper, which sends the request. Answers pass entry by entry through a cleaned
 * dictionary into the store before the completion sees them.
 */
#include "Source/backend/KVMessageAPIClient.h"

#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVEMEAMessageAPIClient.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/KVUSMessageAPIClient.h"
#include "Source/backend/model/KVMessage.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVLocalizationManager.h"

using foundation::DomainError;
using foundation::Json;

std::shared_ptr<KVMessageAPIClient> KVAPI::messageClient() { return clientForClass<KVMessageAPIClient>(); }

// Makes a new client on each call; a platform other than 0 or 1 gives null, which callers must
// expect.
std::shared_ptr<KVMessageAPIClient> KVMessageAPIClient::APIClientForPlatform(int platform) {
  if (platform == 0) return std::make_shared<KVUSMessageAPIClient>();
  if (platform == 1) return std::make_shared<KVEMEAMessageAPIClient>();
  return nullptr;
}

// The filtering is left to the back end through the query. Page and size go in unchanged, with no
// range check here.
std::shared_ptr<KVPathMaker> KVMessageAPIClient::getMessagesPathForPage(std::int32_t page,
                                                                        std::int32_t pageSize) const {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathComponent("messages");
  maker->addQueryParam("content_type", Json("mobile"));
  maker->addQueryParam("acknowledged", Json("false"));
  maker->addQueryParam("filter_tags", Json("simple_popup,action_popup"));
  // Read on each call, so a changed language applies from the next request on.
  maker->addQueryParam("locale", KVBasicStore::stringForKey(KVLocalizationManager::kLanguageKey));
  maker->addQueryParam("page", Json(page));
  maker->addQueryParam("per_page", Json(pageSize));
  return maker;
}

// Page and size already sit in the path; the helper takes them too but does not use them.
void KVMessageAPIClient::getMessagesPage(std::int32_t page, std::int32_t pageSize, MessagesCompletion completion) {
  getMessagesFromURLPath(getMessagesPathForPage(page, pageSize), page, pageSize, std::move(completion));
}

// Null and empty values are dropped, so an "id" of "" leaves no identifier key at all. The
// caller's check depends on this. Tags are converted deeply into store values.
store::Dictionary KVMessageAPIClient::kv_messageDictFromMessageResponse(const Json& message) {
  store::Dictionary values{
      {KVMessageAttributes::identifier(), NullIfNil(KVJSON::stringForKey(message, "id"))},
      {KVMessageAttributes::subject(), NullIfNil(KVJSON::stringForKey(message, "subject"))},
      {KVMessageAttributes::content(), NullIfNil(KVJSON::stringForKey(message, "content"))},
      {KVMessageAttributes::tags(), NullIfNil(KVJSON::arrayForKey(message, "tags"))},
      {KVMessageAttributes::template_(), NullIfNil(KVJSON::stringForKey(message, "templateId"))},
  };
  return KVJSON::dictionaryRemovingEmptyEntries(values);
}

void KVMessageAPIClient::getMessagesFromURLPath(const KVRequestPath& path, std::int32_t, std::int32_t,
                                                MessagesCompletion completion) {
  auto self = std::static_pointer_cast<KVMessageAPIClient>(shared_from_this());
  GET(
      path,
      [completion](const Task&, const std::optional<Json>& response) {
        // Unlike the accounts request, nothing is stored when there is no completion.
        if (!completion) return;
        if (!response) {
          completion(std::nullopt, KVClientSupport::emptyAnswerError());
          return;
        }
        // The list sits two levels deep, as in {"messages": {"messages": [...]}}. Any other shape
        // reads as an empty list and ends in success with no messages.
        const Json& outer = KVJSON::dictionaryOrEmptyForKey(*response, "messages");
        std::vector<std::shared_ptr<KVMessage>> messages;
        for (const auto& entry : KVJSON::arrayOrEmptyForKey(outer, "messages")) {
          const store::Dictionary values = kv_messageDictFromMessageResponse(entry);
          // A message without identifier could never be acknowledged; it is left out.
          if (!KVJSON::stringForKey(values, KVMessageAttributes::identifier())) continue;
          // A message that could not be stored is left out of the result without an error; the
          // others keep the answer's order.
          if (auto message = KVMessage::persistManagedObjectWithDictionary(store::Value(values), false, 0)) {
            messages.push_back(std::move(message));
          }
        }
        // One persist after the loop covers the whole page, and it comes before the completion.
        KVManagedObject::persistContext();
        completion(messages, std::nullopt);
      },
      KVClientSupport::onFailure(self, completion));
}

std::shared_ptr<KVPathMaker> KVMessageAPIClient::ackMessagesPathForMessage(
    const std::shared_ptr<KVMessage>& message) const {
  auto maker = KVClientSupport::merchantPath(*this);
  // A null message is treated like one without identifier: both pass an empty value for the
  // required component.
  maker->appendPathComponent("messages").appendRequiredPathComponent(message ? message->identifier() : std::nullopt, "message identifier");
  maker->addQueryParam("acknowledgement_method", Json("mobile"));
  return maker;
}

void KVMessageAPIClient::ackMessages(const std::shared_ptr<KVMessage>& message, AckCompletion completion) {
  ackFromPath(ackMessagesPathForMessage(message), message, std::move(completion));
}

void KVMessageAPIClient::ackFromPath(const KVRequestPath& path, const std::shared_ptr<KVMessage>&,
                                     AckCompletion completion) {
  auto self = std::static_pointer_cast<KVMessageAPIClient>(shared_from_this());
  // Sent without a body, since the path names the message and the query says how it was
  // acknowledged.
  PUT(
      path, JSONparameters{std::nullopt},
      [completion](const Task&, const std::optional<Json>&) {
        // An empty error means success. The stored message is not changed here.
        if (completion) completion(std::nullopt);
      },
      [self, completion](const Task& task, const DomainError& error) {
        // Logged before the completion is checked, so a failure is recorded even when no one is
        // waiting.
        self->logError(error, task);
        if (completion) completion(error);
      });
}
