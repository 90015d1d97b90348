#pragma once

#include "Source/backend/KVPushAPIClient.h"

// The push registration of the EMEA back end, under the country code.
class KVEMEAPushAPIClient : public KVPushAPIClient {
 public:
  KVEMEAPushAPIClient() = default;
  Task registerPushForChannels(const std::vector<std::string>& channels, const std::string& token,
                               RegistrationCompletion completion) override;
};
