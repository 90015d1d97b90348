#pragma once

#include "Source/backend/model/generated/KVImpactReportItemAttributes.h"
#include "Source/backend/model/generated/KVImpactReportItemRelationships.h"
#include "Source/backend/model/generated/_KVImpactReportItem.h"

// One figure of an impact report: views or clicks by channel over one period.
class KVImpactReportItem : public _KVImpactReportItem {
 public:
  // Report types and periods, shared with the impact-report client.
  static constexpr const char* kReportTypeImpressions = "impressions";
  static constexpr const char* kReportTypeClicks = "clicks";
  static constexpr const char* kAggregationLast30Days = "last_30_days";
  static constexpr const char* kAggregationLast7Days = "last_7_days";
  static constexpr const char* kAggregationYesterday = "yesterday";

  // Whether every count is 0 (an empty count counts 0).
  bool isEmptyReport() const;
};
