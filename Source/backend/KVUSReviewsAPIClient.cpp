/*
 * Joins the inherited path builders to the inherited senders for the dashboard summary, review
 * pages, replies and counts; the count for a deal adds a query key of its own.
 */
#include "Source/backend/KVUSReviewsAPIClient.h"

#include <utility>

using foundation::Json;

void KVUSReviewsAPIClient::getReviewsForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                                  DashboardCompletion completion) {
  mt_getUGCSummaryFromURLPath(summaryPath(), dashboardInfo, std::move(completion));
}

void KVUSReviewsAPIClient::getReviewsPage(int page, int pageSize, int filter, ReviewsCompletion completion) {
  mt_getUGCReviewsFromURLPath(reviewsPath(page, pageSize, filter), std::move(completion));
}

void KVUSReviewsAPIClient::replyReview(const std::shared_ptr<KVReview>& review, const std::string& reply,
                                       bool isPublic, ReviewCompletion completion) {
  mt_UGCPostReviewReply(replyPath(review), review, reply, isPublic, std::move(completion));
}

void KVUSReviewsAPIClient::getReviewsCountForDeal(const std::string& dealIdentifier, int filter,
                                                  CountCompletion completion) {
  // Page 1 with one review per page: the caller wants a number, not the reviews. The filter still
  // applies, and the deal id narrows the request further.
  auto maker = reviewsPath(1, 1, filter);
  maker->addQueryParam("dealId", Json(dealIdentifier));
  getReviewsCountFromURLPath(maker, std::move(completion));
}
