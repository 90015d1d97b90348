#pragma once

#include <memory>
#include <vector>

#include "Source/shell/module/MTInteractor.h"
#include "Source/vouchers/Filter/FilterOptionsDataManager.h"
#include "Source/vouchers/Filter/FilterOptionsProtocols.h"

// Builds the filter screen's sections from a criteria and turns choices back into changes of
// that criteria: a status choice brings the time range back to any time, and a campaign from the
// picker becomes the custom campaign.
class FilterOptionsInteractor : public MTInteractor<FilterOptionsInteractorOutputProtocol, FilterOptionsDataManagerProtocol>,
                                public FilterOptionsInteractorInputProtocol {
 public:
  using DataManager = FilterOptionsDataManager;

  void setupFilterOptionsWithFilterCriteria(FilterCriteria& criteria) override;
  void updateFilterForItemSelection(FilterCriteria& criteria, long item, long section) override;
  void updateFilterForCustomCampaign(FilterCriteria& criteria, const std::string& dealUUID) override;
  long numberOfSections() const override { return static_cast<long>(filterOptions_.size()); }
  long numberOfItemsInSection(long section) const override;
  std::shared_ptr<const FilterOptionsSectionDO> sectionAtIndex(long section) const override;
  std::shared_ptr<const FilterOptionsItemDO> itemAtIndex(long item, long section) const override;

  const std::vector<std::shared_ptr<const FilterOptionsSectionDO>>& filterOptions() const { return filterOptions_; }

  // The key of a time-range item's title, by range and status; nothing outside the tables.
  static std::optional<std::string> timeRangeTitleKey(FilterOptionsValue timeRange, FilterOptionsValue status);

 private:
  void buildFilterOptions(const FilterCriteria& criteria);
  std::shared_ptr<const FilterOptionsItemDO> customCampaignItem() const;

  std::vector<std::shared_ptr<const FilterOptionsSectionDO>> filterOptions_;
};
