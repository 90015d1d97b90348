/*
 * Holds the impact report as three time slots and answers a table's questions about sections and
 * rows. Each slot keeps a map from report type to items, and a type without data has no key, so
 * section numbers are positions among the types present. The lookups by section go through
 * typeOfSection, which rejects numbers out of range.
 */
#include "Source/growth/ImpactReport/ImpactReportDO.h"

#include "Source/shell/KVLocalizationManager.h"

ImpactReportTimeSlotDO::ImpactReportTimeSlotDO(std::map<ImpactReportDOReportType, ImpactReportItems> items,
                                               bool allDeals)
    : items_(std::move(items)), allDeals_(allDeals) {}

// A section number does not stand for a fixed type: in a slot with clicks only, section 0 is
// clicks. Changing the enum's values would change the section order.
std::optional<ImpactReportDOReportType> ImpactReportTimeSlotDO::typeOfSection(int section) const {
  if (section < 0 || section >= sectionCount()) return std::nullopt;
  // The map orders its keys views, clicks: the section order.
  auto it = items_.begin();
  std::advance(it, section);
  return it->first;
}

// The pointer leads into this slot's own map, so it must not be kept longer than the slot.
const ImpactReportItems* ImpactReportTimeSlotDO::itemsForSection(int section) const {
  const auto type = typeOfSection(section);
  return type ? &items_.at(*type) : nullptr;
}

int ImpactReportTimeSlotDO::numberOfItemsForSection(int section) const {
  const auto* list = itemsForSection(section);
  return list ? static_cast<int>(list->size()) : 0;
}

// Gives null for a section or row out of range, so callers can pass table indexes unchecked but
// must test the result.
std::shared_ptr<ImpactReportItemDO> ImpactReportTimeSlotDO::itemForSection(int section, int row) const {
  const auto* list = itemsForSection(section);
  if (!list || row < 0 || row >= static_cast<int>(list->size())) return nullptr;
  return (*list)[static_cast<std::size_t>(row)];
}

std::string ImpactReportTimeSlotDO::titleForSection(int section) const {
  const auto type = typeOfSection(section);
  if (!type) return {};
  if (*type == ImpactReportDOReportType::impressions) return KVLocalizedString("impactreport_views");
  return KVLocalizedString(allDeals_ ? "impactreport_clicks" : "impactreport_clicks_deal");
}

namespace {
std::shared_ptr<ImpactReportTimeSlotDO> slot(std::optional<ImpactReportItems> impressions,
                                             std::optional<ImpactReportItems> clicks, bool allDeals) {
  std::map<ImpactReportDOReportType, ImpactReportItems> items;
  // Only a missing list leaves its section out; a list that is present but empty would still make
  // a section with no rows.
  if (impressions) items[ImpactReportDOReportType::impressions] = std::move(*impressions);
  if (clicks) items[ImpactReportDOReportType::clicks] = std::move(*clicks);
  return std::make_shared<ImpactReportTimeSlotDO>(std::move(items), allDeals);
}
}  // namespace

// All three slots are created even when both their lists are missing, so day, week and month are
// never null; isEmpty tells whether a slot has anything to show.
ImpactReportDO::ImpactReportDO(std::optional<ImpactReportItems> yesterdayImpressions,
                               std::optional<ImpactReportItems> yesterdayClicks,
                               std::optional<ImpactReportItems> weekImpressions,
                               std::optional<ImpactReportItems> weekClicks,
                               std::optional<ImpactReportItems> monthImpressions,
                               std::optional<ImpactReportItems> monthClicks, bool allDeals)
    : day_(slot(std::move(yesterdayImpressions), std::move(yesterdayClicks), allDeals)),
      week_(slot(std::move(weekImpressions), std::move(weekClicks), allDeals)),
      month_(slot(std::move(monthImpressions), std::move(monthClicks), allDeals)),
      allDeals_(allDeals) {}
