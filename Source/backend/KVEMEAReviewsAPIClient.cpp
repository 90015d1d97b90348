#include "Source/backend/KVEMEAReviewsAPIClient.h"

#include <utility>

#include "Source/backend/model/KVReview.h"

using foundation::Json;

void KVEMEAReviewsAPIClient::getReviewsForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                                    DashboardCompletion completion) {
  auto maker = ugcPath();
  maker->appendPathComponent(std::string("summary"));
  mt_getUGCSummaryFromURLPath(maker, dashboardInfo, std::move(completion));
}

void KVEMEAReviewsAPIClient::getReviewsPage(int page, int pageSize, int filter, ReviewsCompletion completion) {
  const auto filterText = mt_UGCGReviewFilter(filter);
  auto maker = ugcPath();
  maker->appendPathComponent(std::string("reviews"));
  maker->addQueryParamConditional("filter_by", filterText ? Json(*filterText) : Json(), filterText.has_value());
  maker->addQueryParam("page", Json(page));
  maker->addQueryParam("per_page", Json(pageSize));
  mt_getUGCReviewsFromURLPath(maker, std::move(completion));
}

void KVEMEAReviewsAPIClient::replyReview(const std::shared_ptr<KVReview>& review, const std::string& reply,
                                         bool isPublic, ReviewCompletion completion) {
  auto maker = ugcPath();
  maker->appendPathComponent(std::string("answers"));
  maker->appendRequiredPathComponent(review ? review->identifier() : std::nullopt, "review identifier");
  maker->appendPathComponent(std::string("reply"));
  mt_UGCPostReviewReply(maker, review, reply, isPublic, std::move(completion));
}
