#pragma once

#include "Source/backend/KVImpactReportAPIClient.h"

// The impact report of the EMEA back end: the country code follows "v2".
class KVEMEAImpactReportAPIClient : public KVImpactReportAPIClient {
 public:
  KVEMEAImpactReportAPIClient() = default;
};
