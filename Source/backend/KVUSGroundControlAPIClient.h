#pragma once

#include "Source/backend/KVGroundControlAPIClient.h"

// The remote status client of the US platform; the request is the same on both.
class KVUSGroundControlAPIClient : public KVGroundControlAPIClient {
 public:
  KVUSGroundControlAPIClient() = default;
};
