#pragma once

#include "Source/backend/KVGroundControlAPIClient.h"

// The remote status client of the EMEA platform; the request is the same on both.
class KVEMEAGroundControlAPIClient : public KVGroundControlAPIClient {
 public:
  KVEMEAGroundControlAPIClient() = default;
};
