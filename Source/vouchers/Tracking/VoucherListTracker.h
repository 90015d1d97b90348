#pragma once

#include <cstdint>
#include <string>

#include "Source/tracking/SXBaseTracker.h"

class FilterCriteria;

// The voucher list's reports: code search, the filter, further pages and the edit of a redeemed
// voucher's bill and tip. The searched code and the campaign's deal never leave the device: the
// filter is reported by the kinds of choice only.
class VoucherListTracker : public BaseTracker<VoucherListTracker> {
 public:
  static constexpr const char* GCategory = "REDEMPTION_HISTORY";
  static constexpr const char* SXMainScreen = "voucher_list";
  static constexpr const char* GActionSeeMore = "SEE_MORE";

  const std::string GActionSearchCodeSend = "SEARCH_SEND";
  const std::string GActionUpdateBillTotalSend = "UPDATE_REDEMPTION_SEND";
  const std::string GActionFilterClicked = "FILTER_CLICKED";
  const std::string GActionFilterApplied = "FILTER_APPLIED";
  const std::string GLabelUpdateTotalTip = "UPDATE_TOTAL_TIP";
  const std::string GLabelUpdateTotal = "UPDATE_TOTAL";
  const std::string GLabelUpdateTip = "UPDATE_TIP";
  const std::string SXContentSearchCodeSend = "code_searched";
  const std::string SXContentUpdateTotalsSend = "update_totals";
  const std::string SXContentFilterClicked = "filter_clicked";
  const std::string SXContentFilterApplied = "filter_applied";

  void trackSearchSent() const;
  void trackFilterClicked() const;
  void trackFilterApplied(const FilterCriteria& criteria) const;
  void trackSeeMore(long long page) const;
  void trackUpdateRedemption(std::int64_t total, std::int64_t tip) const;

  // "status_time_campaign_code" for the kinds of choice that differ from the defaults; empty
  // when the filter was never applied.
  static std::string filterSummary(const FilterCriteria& criteria);
};
