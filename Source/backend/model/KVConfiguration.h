#pragma once

#include "Source/backend/model/generated/KVConfigurationAttributes.h"
#include "Source/backend/model/generated/KVConfigurationRelationships.h"
#include "Source/backend/model/generated/_KVConfiguration.h"
#include "platform/foundation/JsonFwd.h"

// The application's configuration: client identifier, country, logged-in user and server
// override. The defaults file makes one per launch.
class KVConfiguration : public _KVConfiguration {
 public:
  // Persists { client_id } from the defaults file's "appSettings" (saved, policy 0). A number
  // is taken as its decimal text.
  static void persistConfigurationWithDictionary(const foundation::Json& appSettings);
};
