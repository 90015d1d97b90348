/*
 * Reports list pages and opened deals. Page reports are a single event with a number, while an
 * opened deal sends a plain event and then a click with the deal's figures.
 */
#include "Source/deals/Tracking/DealListTracker.h"

void DealListTracker::trackDealsShownWithCount(long long count) const {
  // The optional middle argument is left empty so that the count can go in the third place.
  sendGAEvent(GActionDealsShown, std::nullopt, count);
}

void DealListTracker::trackDealsSeeMoreWithPage(long long page) const {
  sendGAEvent(GActionSeeMore, std::nullopt, page);
}

void DealListTracker::trackShowDealDetailsWithDealUUID(const std::string& dealUUID, const std::string& status,
                                                       long long redeemedCount, long long soldCount,
                                                       long long averageBill, long long earnings,
                                                       long long /*position*/) const {
  sendGAEvent(GActionDealDetailsClick);
  // Click data holds text only, so each figure is written out in decimal: 12 sold becomes "12".
  // The figures are whole numbers, and a fraction would be lost before it got here.
  sendSXClick(SXContentDeal, SXTrackingServiceProtocol::ClickData{{"deal_uuid", dealUUID},
                                                                  {"status", status},
                                                                  {"redeemed_count", std::to_string(redeemedCount)},
                                                                  {"sold_count", std::to_string(soldCount)},
                                                                  {"average_bill", std::to_string(averageBill)},
                                                                  {"earnings", std::to_string(earnings)}});
}
