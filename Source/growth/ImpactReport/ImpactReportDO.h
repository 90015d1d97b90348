#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/growth/ImpactReport/ImpactReportItemDO.h"

enum class ImpactReportDOReportType : int { impressions = 0, clicks = 1 };

using ImpactReportItems = std::vector<std::shared_ptr<ImpactReportItemDO>>;

// One period of the report: up to two sections, views then clicks, counting only those present.
class ImpactReportTimeSlotDO {
 public:
  ImpactReportTimeSlotDO(std::map<ImpactReportDOReportType, ImpactReportItems> items, bool allDeals);

  const std::map<ImpactReportDOReportType, ImpactReportItems>& items() const { return items_; }
  bool allDeals() const { return allDeals_; }
  int sectionCount() const { return static_cast<int>(items_.size()); }
  bool isEmpty() const { return items_.empty(); }

  const ImpactReportItems* itemsForSection(int section) const;
  int numberOfItemsForSection(int section) const;
  std::shared_ptr<ImpactReportItemDO> itemForSection(int section, int row) const;
  // Looked up at each call; empty for a section that is not there.
  std::string titleForSection(int section) const;

 private:
  std::optional<ImpactReportDOReportType> typeOfSection(int section) const;

  std::map<ImpactReportDOReportType, ImpactReportItems> items_;
  bool allDeals_;
};

// The whole report: yesterday, the last 7 days and the last 30 days.
class ImpactReportDO {
 public:
  ImpactReportDO(std::optional<ImpactReportItems> yesterdayImpressions, std::optional<ImpactReportItems> yesterdayClicks,
                 std::optional<ImpactReportItems> weekImpressions, std::optional<ImpactReportItems> weekClicks,
                 std::optional<ImpactReportItems> monthImpressions, std::optional<ImpactReportItems> monthClicks,
                 bool allDeals);

  const std::shared_ptr<ImpactReportTimeSlotDO>& day() const { return day_; }
  const std::shared_ptr<ImpactReportTimeSlotDO>& week() const { return week_; }
  const std::shared_ptr<ImpactReportTimeSlotDO>& month() const { return month_; }
  bool allDeals() const { return allDeals_; }

 private:
  std::shared_ptr<ImpactReportTimeSlotDO> day_;
  std::shared_ptr<ImpactReportTimeSlotDO> week_;
  std::shared_ptr<ImpactReportTimeSlotDO> month_;
  bool allDeals_;
};
