#pragma once

#include <vector>

#include "Source/backend/KVDealAPIClient.h"

// The deal requests of the EMEA back end. Its deals page answers the deals in "cda" groups;
// each group is folded into its first deal. The detail, the live count and the un-pause
// operations are not offered there.
class KVEMEADealAPIClient : public KVDealAPIClient {
 public:
  KVEMEADealAPIClient() = default;

  void getSummaryForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                              DashboardCompletion completion) override;
  void getDeal(const std::shared_ptr<KVOption>& option, const std::optional<std::string>& dealsContext,
               DealCompletion completion) override;
  void getDealsPage(int page, int pageSize, const std::optional<std::string>& dealsContext,
                    DealsCompletion completion) override;

  // The first deal of a group, changed to stand for the group: the group's unit sums, the status
  // of a live member while it is not live itself, the common division or the localised
  // "general_several". The other members are deleted from the store (not saved).
  static std::shared_ptr<KVDeal> kv_composedDealFromDeals(const Deals& deals);
};
