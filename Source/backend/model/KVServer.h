#pragma once

#include <string>

#include "Source/backend/model/generated/KVServerAttributes.h"
#include "Source/backend/model/generated/KVServerRelationships.h"
#include "Source/backend/model/generated/_KVServer.h"
#include "platform/foundation/JsonFwd.h"

// A back-end server of the defaults file. Its identifier tells the platform ("EUROPE…" is the
// EMEA back end) and the deployment ("…STAGING"/"…TEST", "…UAT").
class KVServer : public _KVServer {
 public:
  // The prefix of EMEA servers and the suffixes of the deployments (letter case counts).
  static constexpr const char* kEMEAPrefix = "EUROPE";
  static constexpr const char* kStagingSuffix = "STAGING";
  static constexpr const char* kTestSuffix = "TEST";
  static constexpr const char* kUATSuffix = "UAT";

  // Every entry of "ServerMap", then one save.
  static void persistServersWithDictionary(const foundation::Json& serverMap);
  // { identifier, url } without empty entries, policy 0; an existing server is updated.
  static void persistServerWithIdentifier(const std::string& identifier,
                                          const foundation::Json& entry, bool save);

  // 0 for a server of the EMEA back end, 1 for one of the US back end.
  int apiType() const;
  // 0 production, 1 staging or test, 2 user acceptance.
  int deploymentType() const;
};
