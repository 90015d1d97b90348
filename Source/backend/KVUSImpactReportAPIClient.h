#pragma once

#include "Source/backend/KVImpactReportAPIClient.h"

// The impact report of the US back end: no country segment in the path.
class KVUSImpactReportAPIClient : public KVImpactReportAPIClient {
 public:
  KVUSImpactReportAPIClient() = default;
};
