#pragma once

#include "Source/backend/KVReviewsAPIClient.h"

// The review requests of the EMEA back end, which has no per-deal count.
class KVEMEAReviewsAPIClient : public KVReviewsAPIClient {
 public:
  KVEMEAReviewsAPIClient() = default;

  void getReviewsForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                              DashboardCompletion completion) override;
  void getReviewsPage(int page, int pageSize, int filter, ReviewsCompletion completion) override;
  void replyReview(const std::shared_ptr<KVReview>& review, const std::string& reply, bool isPublic,
                   ReviewCompletion completion) override;
};
