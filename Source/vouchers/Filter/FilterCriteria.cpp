/*
 * Turns the chosen filter, campaign and search code into raw names, display text and the bit mask
 * of a request. Everything rests on the declaration order of FilterOptionsValue: its ordinals
 * index the table of names and keys, and offsets from them index the bit tables. FilterCriteria
 * keeps at most one value per attribute in a map, and the text and mask methods read it through
 * attributeValue. The active flag affects the display text but not the mask.
 */
#include "Source/vouchers/Filter/FilterCriteria.h"

#include <array>
#include <vector>

#include "Source/shell/KVLocalizationManager.h"

namespace {

struct ValueInfo {
  const char* raw;
  const char* key;
};

// Rows must stay in the order of the enum, because a value's ordinal is its row: timeRangeToday is
// 5, and row 5 holds general_today. Inserting a value on one side only would shift all later names
// and keys.
constexpr std::array<ValueInfo, 13> kValues{{
    {"voucherStatusSold", "voucher_search_sold"},
    {"voucherStatusRedeemed", "voucher_search_redeemed"},
    {"voucherStatusUnredeemed", "voucher_search_unredeemed"},
    {"voucherStatusRefunded", "voucher_search_refunded"},
    {"timeRangeAnyTime", "voucher_search_any_time"},
    {"timeRangeToday", "general_today"},
    {"timeRangeYesterday", "general_yesterday"},
    {"timeRangeLastWeek", "voucher_search_last_7_days"},
    {"timeRangeLastMonth", "voucher_search_last_30_days"},
    {"campaignsAll", "voucher_search_campaigns_all"},
    {"campaignsLive", "voucher_search_campaigns_live"},
    {"campaignsClosed", "voucher_search_campaigns_closed"},
    {"campaignsCustom", "voucher_search_campaigns_custom"},
}};

// Status ordinals run from 0 to 3 and index this table directly. The time and campaign tables
// start at ordinals 4 and 9, so those offsets are subtracted first.
constexpr std::array<std::int32_t, 4> kStatusBits{1, 2, 4, 8};
constexpr std::array<std::int32_t, 5> kTimeBits{16, 32, 64, 128, 256};
constexpr std::array<std::int32_t, 3> kCampaignBits{512, 1024, 2048};
constexpr std::int32_t kChosenCampaignBit = 4096;

int ordinal(FilterOptionsValue value) { return static_cast<int>(value); }

}  // namespace

std::string rawValue(FilterOptionsValue value) { return kValues[static_cast<std::size_t>(ordinal(value))].raw; }

// The comparison is exact and case sensitive, and the matching row index becomes the enum value.
std::optional<FilterOptionsValue> filterOptionsValueFromRaw(const std::string& raw) {
  for (std::size_t i = 0; i < kValues.size(); ++i) {
    if (raw == kValues[i].raw) return static_cast<FilterOptionsValue>(i);
  }
  return std::nullopt;
}

const char* displayKey(FilterOptionsValue value) { return kValues[static_cast<std::size_t>(ordinal(value))].key; }

std::optional<FilterOptionsValue> FilterAttributeValue::filterValue() const {
  if (const auto* value = std::get_if<FilterOptionsValue>(&value_)) return *value;
  return std::nullopt;
}

std::optional<std::string> FilterAttributeValue::text() const {
  if (const auto* campaign = std::get_if<Campaign>(&value_)) return campaign->uuid;
  if (const auto* code = std::get_if<Code>(&value_)) return code->code;
  return std::nullopt;
}

std::shared_ptr<FilterCriteria> FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(
    const std::optional<std::string>& dealId) {
  auto criteria = std::make_shared<FilterCriteria>();
  // The active flag stays false here, so these defaults fill the mask but add nothing to the
  // display text until markFilterAsActive or setIsFilterActive is called.
  criteria->setValue(FilterAttributeValue::filter(FilterOptionsValue::voucherStatusSold), FilterAttributeName::voucherStatus);
  criteria->setValue(FilterAttributeValue::filter(FilterOptionsValue::timeRangeAnyTime), FilterAttributeName::timeRange);
  criteria->setValue(dealId ? FilterAttributeValue::filterCampaign(*dealId)
                            : FilterAttributeValue::filter(FilterOptionsValue::campaignsAll),
                     FilterAttributeName::campaigns);
  return criteria;
}

std::shared_ptr<FilterCriteria> FilterCriteria::copy() const { return std::make_shared<FilterCriteria>(*this); }

std::optional<FilterAttributeValue> FilterCriteria::attributeValue(FilterAttributeName name) const {
  auto it = attributesNameValue_.find(name);
  if (it == attributesNameValue_.end()) return std::nullopt;
  return it->second;
}

void FilterCriteria::setValue(const std::optional<FilterAttributeValue>& value, FilterAttributeName name) {
  if (value) {
    // FilterAttributeValue has no default constructor, so the map's operator[] would not compile
    // here.
    attributesNameValue_.insert_or_assign(name, *value);
    return;
  }
  // Clearing campaigns stores an explicit choice, so the campaign section can still be built.
  // Other attributes, status and time range included, lose their entry altogether.
  if (name == FilterAttributeName::campaigns) {
    attributesNameValue_.insert_or_assign(name, FilterAttributeValue::filter(FilterOptionsValue::campaignsAll));
  } else {
    attributesNameValue_.erase(name);
  }
}

std::optional<std::string> FilterCriteria::campaignUUID() const {
  const auto value = attributeValue(FilterAttributeName::campaigns);
  return value ? value->text() : std::nullopt;
}

std::optional<std::string> FilterCriteria::searchCode() const {
  const auto value = attributeValue(FilterAttributeName::search);
  return value ? value->text() : std::nullopt;
}

// An empty code still counts as an active search, since only the presence of an entry is tested.
bool FilterCriteria::isSearchActive() const { return searchCode().has_value(); }

std::optional<std::string> FilterCriteria::displayText(const std::optional<FilterAttributeValue>& value) {
  if (!value) return std::nullopt;
  if (const auto choice = value->filterValue()) return KVLocalizedString(displayKey(*choice));
  // A picked campaign shows the generic custom label, so its UUID never reaches the display text;
  // a search code is shown as it was entered.
  if (value->isFilterCampaign()) return KVLocalizedString("voucher_search_campaigns_custom");
  return value->text();
}

std::optional<std::string> FilterCriteria::stringForFilterCriteriaValues() const {
  std::vector<std::string> parts;
  if (isFilterActive_) {
    // The fixed list sets the order of the parts, and an attribute without a value is skipped
    // without leaving a stray separator.
    for (auto name : {FilterAttributeName::voucherStatus, FilterAttributeName::timeRange, FilterAttributeName::campaigns}) {
      if (auto text = displayText(attributeValue(name))) parts.push_back(*text);
    }
  }
  if (isSearchActive()) {
    if (auto text = displayText(attributeValue(FilterAttributeName::search))) parts.push_back(*text);
  }
  if (parts.empty()) return std::nullopt;
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += ", ";
    joined += parts[i];
  }
  return joined;
}

// Combines at most one bit per group. The default criteria give 1 | 16 | 512 = 529, and with a
// preselected deal 1 | 16 | 4096 = 4113.
std::int32_t FilterCriteria::filterMasks() const {
  std::int32_t mask = 0;
  if (const auto status = attributeValue(FilterAttributeName::voucherStatus)) {
    if (const auto value = status->filterValue(); value && ordinal(*value) <= 3) {
      mask |= kStatusBits[static_cast<std::size_t>(ordinal(*value))];
    }
  }
  if (const auto time = attributeValue(FilterAttributeName::timeRange)) {
    // The range check keeps the subtraction inside the table: timeRangeLastWeek is 7, so index 3
    // gives 128.
    if (const auto value = time->filterValue(); value && ordinal(*value) >= 4 && ordinal(*value) <= 8) {
      mask |= kTimeBits[static_cast<std::size_t>(ordinal(*value) - 4)];
    }
  }
  if (const auto campaign = attributeValue(FilterAttributeName::campaigns)) {
    if (campaign->isFilterCampaign()) {
      mask |= kChosenCampaignBit;
    } else if (const auto value = campaign->filterValue(); value && ordinal(*value) >= 9 && ordinal(*value) <= 11) {
      mask |= kCampaignBits[static_cast<std::size_t>(ordinal(*value) - 9)];
    }
  }
  return mask;
}
