#pragma once

#include "Source/backend/KVMessageAPIClient.h"

// Messages of the EMEA back end (the family base does the work).
class KVEMEAMessageAPIClient : public KVMessageAPIClient {
 public:
  KVEMEAMessageAPIClient() = default;
};
