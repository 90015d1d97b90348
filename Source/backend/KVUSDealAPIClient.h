/*
 * Overrides the deal requests of the family base with the paths and query keys of the US back end.
 * The class keeps no state of its own; its methods report through the completion they are given.
 */
#pragma once

#include "Source/backend/KVDealAPIClient.h"

// The deal requests of the US back end.
class KVUSDealAPIClient : public KVDealAPIClient {
 public:
  KVUSDealAPIClient() = default;

  void getSummaryForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                              DashboardCompletion completion) override;
  // With a null option, or one without a deal id, the path lacks its required deal part.
  void getDeal(const std::shared_ptr<KVOption>& option, const std::optional<std::string>& dealsContext,
               DealCompletion completion) override;
  void getDealsPage(int page, int pageSize, const std::optional<std::string>& dealsContext,
                    DealsCompletion completion) override;
  void getDealDetails(const std::string& dealIdentifier, DealCompletion completion) override;
  void getLiveDealsCountWithOnCompletion(CountCompletion completion) override;
  void getUnpausableDealsWithOnCompletion(DealsCompletion completion) override;
  void unpauseDeal(const std::string& dealIdentifier, SuccessCompletion completion) override;
};
