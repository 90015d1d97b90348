/*
 * Each review operation pairs a path built by an inherited helper with the base routine that sends
 * the request and completes it. Page, page size and filter go into the path helper alone, while a
 * reply passes its review to both.
 */
#include "Source/backend/KVEMEAReviewsAPIClient.h"

#include <utility>

void KVEMEAReviewsAPIClient::getReviewsForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                                    DashboardCompletion completion) {
  mt_getUGCSummaryFromURLPath(summaryPath(), dashboardInfo, std::move(completion));
}

void KVEMEAReviewsAPIClient::getReviewsPage(int page, int pageSize, int filter, ReviewsCompletion completion) {
  mt_getUGCReviewsFromURLPath(reviewsPath(page, pageSize, filter), std::move(completion));
}

void KVEMEAReviewsAPIClient::replyReview(const std::shared_ptr<KVReview>& review, const std::string& reply,
                                         bool isPublic, ReviewCompletion completion) {
  mt_UGCPostReviewReply(replyPath(review), review, reply, isPublic, std::move(completion));
}
