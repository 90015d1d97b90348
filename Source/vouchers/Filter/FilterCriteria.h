#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

// The thirteen choices of the voucher filter, in declaration order; the raw text is the case name.
enum class FilterOptionsValue : int {
  voucherStatusSold = 0,
  voucherStatusRedeemed,
  voucherStatusUnredeemed,
  voucherStatusRefunded,
  timeRangeAnyTime,
  timeRangeToday,
  timeRangeYesterday,
  timeRangeLastWeek,
  timeRangeLastMonth,
  campaignsAll,
  campaignsLive,
  campaignsClosed,
  campaignsCustom,
};

std::string rawValue(FilterOptionsValue value);
// Exactly one of the thirteen case names, else nothing.
std::optional<FilterOptionsValue> filterOptionsValueFromRaw(const std::string& raw);
// The localisation key of a value's display text.
const char* displayKey(FilterOptionsValue value);

enum class FilterAttributeName { voucherStatus, timeRange, campaigns, search };

// One entry of the criteria: a filter choice, a campaign picked by its deal UUID, or a searched
// voucher code.
class FilterAttributeValue {
 public:
  static FilterAttributeValue filter(FilterOptionsValue value) { return FilterAttributeValue(value); }
  static FilterAttributeValue filterCampaign(std::string dealUUID) { return FilterAttributeValue(Campaign{std::move(dealUUID)}); }
  static FilterAttributeValue searchCode(std::string code) { return FilterAttributeValue(Code{std::move(code)}); }

  bool isFilter() const { return std::holds_alternative<FilterOptionsValue>(value_); }
  bool isFilterCampaign() const { return std::holds_alternative<Campaign>(value_); }
  bool isSearchCode() const { return std::holds_alternative<Code>(value_); }
  // The filter choice, when this is one.
  std::optional<FilterOptionsValue> filterValue() const;
  // The text a campaign or code entry carries; nothing for a filter choice.
  std::optional<std::string> text() const;

  bool operator==(const FilterAttributeValue& other) const = default;

 private:
  struct Campaign {
    std::string uuid;
    bool operator==(const Campaign&) const = default;
  };
  struct Code {
    std::string code;
    bool operator==(const Code&) const = default;
  };
  explicit FilterAttributeValue(std::variant<FilterOptionsValue, Campaign, Code> value) : value_(std::move(value)) {}
  std::variant<FilterOptionsValue, Campaign, Code> value_;
};

// Which vouchers the voucher list shows. Shared by reference between the list, its data manager
// and the tracker; the filter screen works on a copy (copy()) and hands it back on apply, so that
// a closed filter screen leaves the list's criteria as they were.
class FilterCriteria {
 public:
  FilterCriteria() = default;

  // Sold, any time, and the deal as custom campaign (an empty text counts as a deal) or all
  // campaigns.
  static std::shared_ptr<FilterCriteria> vouchersDefaultFilterCriteriaWithPreselectedDealId(
      const std::optional<std::string>& dealId);

  // An independent copy with the same entries and active mark.
  std::shared_ptr<FilterCriteria> copy() const;

  std::optional<FilterAttributeValue> attributeValue(FilterAttributeName name) const;
  // No value: campaigns fall back to all campaigns, the search entry is removed.
  void setValue(const std::optional<FilterAttributeValue>& value, FilterAttributeName name);

  std::optional<std::string> campaignUUID() const;
  std::optional<std::string> searchCode() const;
  bool isFilterActive() const { return isFilterActive_; }
  void setIsFilterActive(bool active) { isFilterActive_ = active; }
  bool isSearchActive() const;
  bool isActive() const { return isFilterActive_ || isSearchActive(); }
  bool isEmpty() const { return attributesNameValue_.empty(); }
  void markFilterAsActive() { isFilterActive_ = true; }

  // The one-line text of the applied filter and the code, joined by ", "; nothing when empty.
  std::optional<std::string> stringForFilterCriteriaValues() const;
  // The bits of the voucher page request.
  std::int32_t filterMasks() const;

  static std::optional<std::string> displayText(const std::optional<FilterAttributeValue>& value);

  const std::map<FilterAttributeName, FilterAttributeValue>& attributesNameValue() const { return attributesNameValue_; }

 private:
  std::map<FilterAttributeName, FilterAttributeValue> attributesNameValue_;
  bool isFilterActive_ = false;
};
