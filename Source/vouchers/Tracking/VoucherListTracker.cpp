/*
 * Turns actions on the voucher list and on a bill into tracking events, sending most of them both
 * as a GA event and as an SX click. For an applied filter, filterSummary() reduces the criteria to
 * a few fixed words, so the events name the kinds of filter used and not the code or campaign
 * chosen.
 */
#include "Source/vouchers/Tracking/VoucherListTracker.h"

#include <cctype>
#include <vector>

#include "Source/vouchers/Filter/FilterCriteria.h"

namespace {

// The cast to unsigned char is needed because toupper() is undefined for negative char values.
std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A missing attribute, or one without a choice, counts as standard.
bool isFilterOtherThan(const std::optional<FilterAttributeValue>& value, FilterOptionsValue standard) {
  if (!value) return false;
  const auto choice = value->filterValue();
  return choice && *choice != standard;
}

}  // namespace

void VoucherListTracker::trackSearchSent() const {
  sendGAEvent(GActionSearchCodeSend);
  sendSXClick(SXContentSearchCodeSend);
}

void VoucherListTracker::trackFilterClicked() const {
  sendGAEvent(GActionFilterClicked);
  sendSXClick(SXContentFilterClicked);
}

std::string VoucherListTracker::filterSummary(const FilterCriteria& criteria) {
  if (!criteria.isFilterActive()) return {};
  std::vector<std::string> words;
  if (isFilterOtherThan(criteria.attributeValue(FilterAttributeName::voucherStatus), FilterOptionsValue::voucherStatusSold)) {
    words.emplace_back("status");
  }
  if (isFilterOtherThan(criteria.attributeValue(FilterAttributeName::timeRange), FilterOptionsValue::timeRangeAnyTime)) {
    words.emplace_back("time");
  }
  const auto campaign = criteria.attributeValue(FilterAttributeName::campaigns);
  // Either a choice other than campaignsAll or a value that reports a campaign of its own adds the
  // word, and it is added once even if both hold.
  if (isFilterOtherThan(campaign, FilterOptionsValue::campaignsAll) || (campaign && campaign->isFilterCampaign())) {
    words.emplace_back("campaign");
  }
  const auto search = criteria.attributeValue(FilterAttributeName::search);
  if (search && search->isSearchCode()) words.emplace_back("code");
  // Status and time changed gives "status_time"; a single word gets no underscore.
  std::string summary;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) summary += "_";
    summary += words[i];
  }
  return summary;
}

void VoucherListTracker::trackFilterApplied(const FilterCriteria& criteria) const {
  const std::string summary = filterSummary(criteria);
  // GA gets the summary in capitals, such as "STATUS_TIME", and SX gets it as built.
  sendGAEvent(GActionFilterApplied, upper(summary));
  sendSXClick(SXContentFilterApplied, SXTrackingServiceProtocol::ClickData{{"filters", summary}});
}

void VoucherListTracker::trackSeeMore(long long page) const { sendGAEvent(GActionSeeMore, std::nullopt, page); }

void VoucherListTracker::trackUpdateRedemption(std::int64_t total, std::int64_t tip) const {
  // The label names which amounts are at least 1: total 500 with tip 0 gives GLabelUpdateTotal.
  // With both at 0 the event is still sent, without a label.
  std::optional<std::string> label;
  if (total >= 1 && tip >= 1) {
    label = GLabelUpdateTotalTip;
  } else if (total >= 1) {
    label = GLabelUpdateTotal;
  } else if (tip >= 1) {
    label = GLabelUpdateTip;
  }
  sendGAEvent(GActionUpdateBillTotalSend, label);
  sendSXClick(SXContentUpdateTotalsSend,
              SXTrackingServiceProtocol::ClickData{{"total", std::to_string(total)}, {"tip", std::to_string(tip)}});
}
