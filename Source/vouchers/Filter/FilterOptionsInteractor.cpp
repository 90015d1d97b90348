/*
 * Keeps the list of sections that the filter screen displays and derives it afresh from the
 * criteria after each accepted change. A selection arrives as item and section indexes, is written
 * into the caller's criteria, and the sections are then rebuilt before the presenter is told, so
 * the presenter reads the new state when it is called. The criteria remain the single source of
 * truth: section and item objects are immutable snapshots, and the selected marks are computed
 * from the criteria during each build.
 */
#include "Source/vouchers/Filter/FilterOptionsInteractor.h"

#include "Source/backend/model/KVDeal.h"
#include "Source/shell/KVLocalizationManager.h"

namespace {

std::string upper(const std::string& text) { return KVLocalizedUppercase(text); }

struct ItemSpec {
  FilterOptionsValue value;
  const char* key;  // title key (status, campaigns) or short-title key (time range)
  const char* accessibilityId;
};

// The table order is the row order on screen, and the item index passed to
// updateFilterForItemSelection counts along it.
constexpr ItemSpec kStatusItems[] = {
    {FilterOptionsValue::voucherStatusSold, "voucher_search_sold", "vouchers_sold"},
    {FilterOptionsValue::voucherStatusRedeemed, "voucher_search_redeemed", "vouchers_redeemed"},
    {FilterOptionsValue::voucherStatusUnredeemed, "voucher_search_unredeemed", "vouchers_unredeemed"},
    {FilterOptionsValue::voucherStatusRefunded, "voucher_search_refunded", "vouchers_refunded"},
};
constexpr ItemSpec kTimeItems[] = {
    {FilterOptionsValue::timeRangeAnyTime, "voucher_search_any_time", "any_time"},
    {FilterOptionsValue::timeRangeToday, "general_today", "today"},
    {FilterOptionsValue::timeRangeYesterday, "general_yesterday", "yesterday"},
    {FilterOptionsValue::timeRangeLastWeek, "voucher_search_last_7_days", "last_7days"},
    {FilterOptionsValue::timeRangeLastMonth, "voucher_search_last_30_days", "last_30days"},
};
constexpr ItemSpec kCampaignItems[] = {
    {FilterOptionsValue::campaignsAll, "voucher_search_campaigns_all", "filter_all_campaigns"},
    {FilterOptionsValue::campaignsLive, "voucher_search_campaigns_live", "filter_live_campaigns"},
    {FilterOptionsValue::campaignsClosed, "voucher_search_campaigns_closed", "filter_closed_campaigns"},
    {FilterOptionsValue::campaignsCustom, "voucher_search_campaigns_custom", "filter_custom_campaigns"},
};

// Supplies a section's subtitle from its selected item. If nothing is selected, for example when
// the stored value belongs to another group, the result is an empty string.
std::string firstSelected(const std::vector<std::shared_ptr<const FilterOptionsItemDO>>& items, bool shortTitle) {
  for (const auto& item : items) {
    if (item->selected) return shortTitle ? item->shorttitle : item->title;
  }
  return {};
}

std::shared_ptr<const FilterOptionsSectionDO> voucherStatusSection(FilterOptionsValue selected) {
  std::vector<std::shared_ptr<const FilterOptionsItemDO>> items;
  for (const auto& spec : kStatusItems) {
    items.push_back(std::make_shared<FilterOptionsItemDO>(spec.value, KVLocalizedString(spec.key), "", "", spec.value == selected,
                                                          spec.accessibilityId));
  }
  // The subtitle must be read before the next statement moves the items into the section, since
  // the vector is not to be read after that.
  auto subtitle = firstSelected(items, false);
  return std::make_shared<FilterOptionsSectionDO>(FilterAttributeName::voucherStatus, std::move(items),
                                                  upper(KVLocalizedString("voucher_search_voucher_search")), subtitle,
                                                  "filter_vouchers");
}

// Each item carries two texts: a title that depends on the voucher status and a short title that
// does not. The section's subtitle uses the short one.
std::shared_ptr<const FilterOptionsSectionDO> timeRangeSection(FilterOptionsValue selected, FilterOptionsValue status) {
  std::vector<std::shared_ptr<const FilterOptionsItemDO>> items;
  for (const auto& spec : kTimeItems) {
    const auto titleKey = FilterOptionsInteractor::timeRangeTitleKey(spec.value, status);
    // A status or range outside the tables yields no key, and the item then gets an empty title
    // instead of a failed look-up.
    items.push_back(std::make_shared<FilterOptionsItemDO>(spec.value, titleKey ? KVLocalizedString(*titleKey) : std::string(), "",
                                                          KVLocalizedString(spec.key), spec.value == selected,
                                                          spec.accessibilityId));
  }
  auto subtitle = firstSelected(items, true);
  return std::make_shared<FilterOptionsSectionDO>(FilterAttributeName::timeRange, std::move(items),
                                                  upper(KVLocalizedString("voucher_search_time_filter")), subtitle,
                                                  "filter_time_range");
}

std::shared_ptr<const FilterOptionsSectionDO> campaignsSection(FilterOptionsValue selected,
                                                               const std::optional<std::string>& customTitle) {
  std::vector<std::shared_ptr<const FilterOptionsItemDO>> items;
  for (const auto& spec : kCampaignItems) {
    const bool custom = spec.value == FilterOptionsValue::campaignsCustom;
    // Only the custom row shows a subtitle, the title of the picked deal. It stays empty when no
    // deal was picked or none was found.
    items.push_back(std::make_shared<FilterOptionsItemDO>(spec.value, KVLocalizedString(spec.key),
                                                          custom ? customTitle.value_or("") : std::string(), "",
                                                          spec.value == selected, spec.accessibilityId));
  }
  auto subtitle = firstSelected(items, false);
  return std::make_shared<FilterOptionsSectionDO>(FilterAttributeName::campaigns, std::move(items),
                                                  upper(KVLocalizedString("voucher_search_campaign_filter")), subtitle,
                                                  "filter_campaigns");
}

}  // namespace

// Joins a status column and a range row into a key: redeemed with timeRangeLastWeek gives
// voucher_search_redeemed_lastweek. Sold and unredeemed share the sold column, so they show the
// same range titles.
std::optional<std::string> FilterOptionsInteractor::timeRangeTitleKey(FilterOptionsValue timeRange,
                                                                      FilterOptionsValue status) {
  const char* column = nullptr;
  switch (status) {
    case FilterOptionsValue::voucherStatusSold:
    case FilterOptionsValue::voucherStatusUnredeemed:
      column = "sold";
      break;
    case FilterOptionsValue::voucherStatusRedeemed:
      column = "redeemed";
      break;
    case FilterOptionsValue::voucherStatusRefunded:
      column = "refunded";
      break;
    default:
      return std::nullopt;
  }
  const char* row = nullptr;
  switch (timeRange) {
    case FilterOptionsValue::timeRangeAnyTime: row = "anytime"; break;
    case FilterOptionsValue::timeRangeToday: row = "today"; break;
    case FilterOptionsValue::timeRangeYesterday: row = "yesterday"; break;
    case FilterOptionsValue::timeRangeLastWeek: row = "lastweek"; break;
    case FilterOptionsValue::timeRangeLastMonth: row = "lastmonth"; break;
    default: return std::nullopt;
  }
  return std::string("voucher_search_") + column + "_" + row;
}

void FilterOptionsInteractor::buildFilterOptions(const FilterCriteria& criteria) {
  // Dropping the old sections does not invalidate those a caller still holds, because they are
  // shared pointers to constant objects.
  filterOptions_.clear();
  // The time range titles need a status even when the criteria have none, and sold is the
  // fallback. The status has to be settled before the time section is built.
  FilterOptionsValue status = FilterOptionsValue::voucherStatusSold;
  // An attribute without a filter choice gets no section, so section indexes are not fixed:
  // without a status, the time range becomes section 0. Code that needs to know which section it
  // has must look at its attribute.
  if (const auto value = criteria.attributeValue(FilterAttributeName::voucherStatus); value && value->isFilter()) {
    status = *value->filterValue();
    filterOptions_.push_back(voucherStatusSection(status));
  }
  if (const auto value = criteria.attributeValue(FilterAttributeName::timeRange); value && value->isFilter()) {
    filterOptions_.push_back(timeRangeSection(*value->filterValue(), status));
  }
  if (const auto value = criteria.attributeValue(FilterAttributeName::campaigns)) {
    if (value->isFilter()) {
      // A plain campaign choice has no deal behind it, so no title is looked up, even if the
      // choice is campaignsCustom.
      filterOptions_.push_back(campaignsSection(*value->filterValue(), std::nullopt));
    } else if (value->isFilterCampaign()) {
      std::optional<std::string> title;
      if (auto dataManager = this->dataManager()) {
        // The UUID can be dereferenced because a campaign entry always carries a text. A missing
        // data manager or an unknown deal leaves the title unset, and the section is still built.
        if (auto deal = dataManager->getDealWithId(*value->text())) title = deal->title();
      }
      filterOptions_.push_back(campaignsSection(FilterOptionsValue::campaignsCustom, title));
    }
  }
}

void FilterOptionsInteractor::setupFilterOptionsWithFilterCriteria(FilterCriteria& criteria) {
  buildFilterOptions(criteria);
  if (auto presenter = this->presenter()) presenter->didSetupFilterOptions();
}

// Indexes refer to the sections of the latest build. Out-of-range ones are ignored, leaving the
// criteria unchanged and the presenter without a call.
void FilterOptionsInteractor::updateFilterForItemSelection(FilterCriteria& criteria, long item, long section) {
  if (section < 0 || section >= numberOfSections()) return;
  // Copying the shared pointer keeps the section, and the item reference taken from it below,
  // alive while the rebuild clears the list.
  const auto sectionDO = filterOptions_[static_cast<std::size_t>(section)];
  if (item < 0 || item >= static_cast<long>(sectionDO->items.size())) return;
  const auto& chosen = sectionDO->items[static_cast<std::size_t>(item)];
  // The attribute comes from the section rather than from its index, since indexes shift when a
  // section is left out. Choosing a campaign row here replaces a previously picked deal with a
  // plain choice.
  criteria.setValue(FilterAttributeValue::filter(chosen->attributeValue), sectionDO->attribute);
  // This also applies when the current status is chosen again: sold with today becomes sold with
  // any time. It must come before the rebuild, or the sections would still show the old range.
  if (sectionDO->attribute == FilterAttributeName::voucherStatus) {
    criteria.setValue(FilterAttributeValue::filter(FilterOptionsValue::timeRangeAnyTime), FilterAttributeName::timeRange);
  }
  buildFilterOptions(criteria);
  if (auto presenter = this->presenter()) presenter->didUpdateFilterOptions();
}

// Finds the custom row by attribute and value instead of by position. It returns null when the
// last build produced no campaigns section.
std::shared_ptr<const FilterOptionsItemDO> FilterOptionsInteractor::customCampaignItem() const {
  for (const auto& section : filterOptions_) {
    if (section->attribute != FilterAttributeName::campaigns) continue;
    for (const auto& item : section->items) {
      if (item->attributeValue == FilterOptionsValue::campaignsCustom) return item;
    }
    return nullptr;
  }
  return nullptr;
}

void FilterOptionsInteractor::updateFilterForCustomCampaign(FilterCriteria& criteria, const std::string& dealUUID) {
  const auto item = customCampaignItem();
  // Without a campaigns section there is no row to represent the deal, so the call changes
  // nothing. The sections must therefore have been built beforehand.
  if (!item) return;
  const auto current = criteria.attributeValue(FilterAttributeName::campaigns);
  // Picking the same deal again causes no rebuild and no notification. The selected mark alone
  // would not be enough, because a plain campaignsCustom choice also selects the row without
  // naming a deal.
  if (item->selected && current && current->isFilterCampaign() && current->text() == dealUUID) return;
  criteria.setValue(FilterAttributeValue::filterCampaign(dealUUID), FilterAttributeName::campaigns);
  buildFilterOptions(criteria);
  if (auto presenter = this->presenter()) presenter->didUpdateFilterOptions();
}

// An index outside the list counts as an empty section and gives 0.
long FilterOptionsInteractor::numberOfItemsInSection(long section) const {
  const auto sectionDO = sectionAtIndex(section);
  return sectionDO ? static_cast<long>(sectionDO->items.size()) : 0;
}

// Returns null for an index outside the list, which the item look-ups rely on for their own bounds
// handling.
std::shared_ptr<const FilterOptionsSectionDO> FilterOptionsInteractor::sectionAtIndex(long section) const {
  if (section < 0 || section >= numberOfSections()) return nullptr;
  return filterOptions_[static_cast<std::size_t>(section)];
}

// The section is checked before its items are counted, so a bad section index gives null just as a
// bad item index does.
std::shared_ptr<const FilterOptionsItemDO> FilterOptionsInteractor::itemAtIndex(long item, long section) const {
  const auto sectionDO = sectionAtIndex(section);
  if (!sectionDO || item < 0 || item >= static_cast<long>(sectionDO->items.size())) return nullptr;
  return sectionDO->items[static_cast<std::size_t>(item)];
}
