#pragma once

#include "Source/backend/KVPushAPIClient.h"

// The push registration of the EMEA back end, under the country code.
class KVEMEAPushAPIClient : public KVPushAPIClient {
 public:
  KVEMEAPushAPIClient() = default;

 protected:
  std::shared_ptr<KVPathMaker> registrationPathMaker() const override;
};
