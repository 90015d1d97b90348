#pragma once

#include "Source/backend/KVPushAPIClient.h"

// The push registration of the US back end.
class KVUSPushAPIClient : public KVPushAPIClient {
 public:
  KVUSPushAPIClient() = default;

 protected:
  std::shared_ptr<KVPathMaker> registrationPathMaker() const override;
};
