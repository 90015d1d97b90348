#pragma once

#include <cstdint>
#include <string>

#include "Source/tracking/SXBaseTracker.h"

// What the campaigns screen reports: pages of deals shown and a deal opened.
class DealListTracker : public BaseTracker<DealListTracker> {
 public:
  static constexpr const char* GCategory = "DEALS";
  static constexpr const char* SXMainScreen = "deal_list";
  static constexpr const char* SXScreenName = "deal_list";
  // A further page of a list arrived (the value is its number).
  static constexpr const char* GActionSeeMore = "SEE_MORE";

  const std::string GActionDealsShown = "DEALS_SHOWN";
  const std::string GActionDealDetailsClick = "SHOW_DEAL_DETAILS_CLICK";
  const std::string SXContentDeal = "deal";

  // The first page arrived with `count` deals.
  void trackDealsShownWithCount(long long count) const;
  // A later page arrived.
  void trackDealsSeeMoreWithPage(long long page) const;
  // A deal was opened; the position is accepted and not reported (clicks carry position 0).
  void trackShowDealDetailsWithDealUUID(const std::string& dealUUID, const std::string& status,
                                        long long redeemedCount, long long soldCount, long long averageBill,
                                        long long earnings, long long position) const;
};
