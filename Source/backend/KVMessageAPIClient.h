#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Source/backend/KVAPIClient.h"
#include "platform/foundation/DomainError.h"
#include "platform/store/Value.h"

class KVMessage;

// The message family: the marketplace's messages to the merchant that the application has not
// acknowledged yet, stored as messages, and the acknowledgement of one of them. One class serves
// both back ends (the country segment is there on EMEA only).
class KVMessageAPIClient : public KVAPIClient {
 public:
  // (the messages in answer order, or nothing; error)
  using MessagesCompletion = std::function<void(const std::optional<std::vector<std::shared_ptr<KVMessage>>>& messages,
                                                const std::optional<foundation::DomainError>& error)>;
  // (error); an acknowledgement has no result.
  using AckCompletion = std::function<void(const std::optional<foundation::DomainError>& error)>;

  // 0 a new US client, 1 a new EMEA client, anything else null.
  static std::shared_ptr<KVMessageAPIClient> APIClientForPlatform(int platform);

  void getMessagesPage(std::int32_t page, std::int32_t pageSize, MessagesCompletion completion);
  void ackMessages(const std::shared_ptr<KVMessage>& message, AckCompletion completion);

 protected:
  KVMessageAPIClient() = default;

  std::shared_ptr<KVPathMaker> getMessagesPathForPage(std::int32_t page, std::int32_t pageSize) const;
  void getMessagesFromURLPath(const KVRequestPath& path, std::int32_t page, std::int32_t pageSize,
                              MessagesCompletion completion);
  std::shared_ptr<KVPathMaker> ackMessagesPathForMessage(const std::shared_ptr<KVMessage>& message) const;
  void ackFromPath(const KVRequestPath& path, const std::shared_ptr<KVMessage>& message, AckCompletion completion);
  // One message object as the stored message's attributes (missing and empty values left out).
  static store::Dictionary kv_messageDictFromMessageResponse(const Json& message);
};
