#pragma once

#include "Source/backend/KVPushAPIClient.h"

// The push registration of the US back end.
class KVUSPushAPIClient : public KVPushAPIClient {
 public:
  KVUSPushAPIClient() = default;
  Task registerPushForChannels(const std::vector<std::string>& channels, const std::string& token,
                               RegistrationCompletion completion) override;
};
