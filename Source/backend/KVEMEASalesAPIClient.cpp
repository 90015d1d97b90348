/*
 * Asks for the redemption history of a period and hands the path to the base routine, whose task
 * goes back to the caller.
 */
#include "Source/backend/KVEMEASalesAPIClient.h"

#include <utility>

#include "Source/shell/NSDateAddon.h"

using foundation::Json;

KVAPIClient::Task KVEMEASalesAPIClient::getDailySalesSummaryFrom(foundation::Date from, foundation::Date to,
                                                                 SummariesCompletion completion) {
  // By the merchant's identifier; the period as two instants in UTC.
  auto maker = createKVAPIPath()("v2");
  appendCountryCodePathPart(*maker);
  maker->appendPathComponent(std::string("merchants"));
  maker->appendRequiredPathComponent(merchantId(), "merchant identifier");
  maker->appendPathComponent(std::string("redemption_history.json"));
  // Both ends pass through the same formatter, so from and to reach the back end in one format.
  maker->addQueryParam("fromDate", Json(NSDateAddon::strFromZ(from)));
  maker->addQueryParam("toDate", Json(NSDateAddon::strFromZ(to)));
  return getDailySalesFromURLPath(maker, "redemption_history", "unitsRedeemed", std::move(completion));
}
