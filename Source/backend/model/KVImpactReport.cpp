/*
 * Finds single figures in a report by type and period, tells whether the report holds any figures,
 * and deletes reports together with their items. The six named getters go through
 * reportItemWithType with a fixed pair of constants. deleteUnlinked picks the reports without an
 * owner and passes each to deleteWithItems; the deletions then wait for a save of the context.
 */
#include "Source/backend/model/KVImpactReport.h"

#include "Source/backend/model/KVImpactReportItem.h"

std::shared_ptr<KVImpactReportItem> KVImpactReport::reportItemWithType(
    std::string_view type, std::string_view aggregation) const {
  for (const auto& item : items()) {
    if (item->reportType() == type && item->aggregation() == aggregation) return item;
  }
  return nullptr;
}

std::shared_ptr<KVImpactReportItem> KVImpactReport::impressionsYesterday() const {
  return reportItemWithType(KVImpactReportItem::kReportTypeImpressions, KVImpactReportItem::kAggregationYesterday);
}
std::shared_ptr<KVImpactReportItem> KVImpactReport::impressions7Days() const {
  return reportItemWithType(KVImpactReportItem::kReportTypeImpressions, KVImpactReportItem::kAggregationLast7Days);
}
std::shared_ptr<KVImpactReportItem> KVImpactReport::impressions30Days() const {
  return reportItemWithType(KVImpactReportItem::kReportTypeImpressions, KVImpactReportItem::kAggregationLast30Days);
}
std::shared_ptr<KVImpactReportItem> KVImpactReport::clicksYesterday() const {
  return reportItemWithType(KVImpactReportItem::kReportTypeClicks, KVImpactReportItem::kAggregationYesterday);
}
std::shared_ptr<KVImpactReportItem> KVImpactReport::clicks7Days() const {
  return reportItemWithType(KVImpactReportItem::kReportTypeClicks, KVImpactReportItem::kAggregationLast7Days);
}
std::shared_ptr<KVImpactReportItem> KVImpactReport::clicks30Days() const {
  return reportItemWithType(KVImpactReportItem::kReportTypeClicks, KVImpactReportItem::kAggregationLast30Days);
}

// One item with a non-zero count settles the answer: impressions all 0 but clicks 3 is not an
// empty report.
bool KVImpactReport::isEmptyReport() const {
  for (const auto& item : items()) {
    if (!item->isEmptyReport()) return false;
  }
  return true;
}

void KVImpactReport::deleteWithItems() {
  // The items are deleted first, while the report still links to them.
  for (const auto& item : items()) item->deleteEntity();
  deleteEntity();
}

void KVImpactReport::deleteUnlinked() {
  for (const auto& report : findAll()) {
    // Both links must be missing: a report held by a deal but by no merchant stays.
    if (!report->merchant() && !report->deal()) report->deleteWithItems();
  }
}
