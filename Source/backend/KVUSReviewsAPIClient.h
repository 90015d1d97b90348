/*
 * Declares the US overrides for the dashboard summary, paged reviews, replies and the review count
 * of one deal; the class adds no state to the family base.
 */
#pragma once

#include "Source/backend/KVReviewsAPIClient.h"

// The review requests of the US back end.
class KVUSReviewsAPIClient : public KVReviewsAPIClient {
 public:
  KVUSReviewsAPIClient() = default;

  void getReviewsForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                              DashboardCompletion completion) override;
  void getReviewsPage(int page, int pageSize, int filter, ReviewsCompletion completion) override;
  void replyReview(const std::shared_ptr<KVReview>& review, const std::string& reply, bool isPublic,
                   ReviewCompletion completion) override;
  void getReviewsCountForDeal(const std::string& dealIdentifier, int filter, CountCompletion completion) override;
};
