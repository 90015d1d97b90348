#pragma once

#include <memory>
#include <string_view>

#include "Source/backend/model/generated/KVImpactReportRelationships.h"
#include "Source/backend/model/generated/_KVImpactReport.h"

// The impact report of all the merchant's deals or of one deal.
class KVImpactReport : public _KVImpactReport {
 public:
  // The first item (in the set's order) of exactly that type and period, or null.
  std::shared_ptr<KVImpactReportItem> reportItemWithType(std::string_view type,
                                                         std::string_view aggregation) const;
  std::shared_ptr<KVImpactReportItem> impressionsYesterday() const;
  std::shared_ptr<KVImpactReportItem> impressions7Days() const;
  std::shared_ptr<KVImpactReportItem> impressions30Days() const;
  std::shared_ptr<KVImpactReportItem> clicksYesterday() const;
  std::shared_ptr<KVImpactReportItem> clicks7Days() const;
  std::shared_ptr<KVImpactReportItem> clicks30Days() const;
  // No items, or every item empty.
  bool isEmptyReport() const;

  // Deletes the report and its items (not saved).
  void deleteWithItems();
  // Deletes, with their items, the reports that neither a merchant nor a deal holds: each answer
  // makes a new report, and one that is no merchant's or deal's any more was handed to its
  // caller already.
  static void deleteUnlinked();
};
