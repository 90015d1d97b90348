#pragma once

#include "Source/backend/KVMessageAPIClient.h"

// Messages of the US back end (the family base does the work).
class KVUSMessageAPIClient : public KVMessageAPIClient {
 public:
  KVUSMessageAPIClient() = default;
};
