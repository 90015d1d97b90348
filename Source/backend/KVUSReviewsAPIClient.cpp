#include "Source/backend/KVUSReviewsAPIClient.h"

#include <utility>

#include "Source/backend/model/KVReview.h"

using foundation::Json;

void KVUSReviewsAPIClient::getReviewsForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                                  DashboardCompletion completion) {
  auto maker = ugcPath();
  maker->appendPathComponent(std::string("summary"));
  mt_getUGCSummaryFromURLPath(maker, dashboardInfo, std::move(completion));
}

void KVUSReviewsAPIClient::getReviewsPage(int page, int pageSize, int filter, ReviewsCompletion completion) {
  const auto filterText = mt_UGCGReviewFilter(filter);
  auto maker = ugcPath();
  maker->appendPathComponent(std::string("reviews"));
  maker->addQueryParamConditional("filter_by", filterText ? Json(*filterText) : Json(), filterText.has_value());
  maker->addQueryParam("page", Json(page));
  maker->addQueryParam("per_page", Json(pageSize));
  mt_getUGCReviewsFromURLPath(maker, std::move(completion));
}

void KVUSReviewsAPIClient::replyReview(const std::shared_ptr<KVReview>& review, const std::string& reply,
                                       bool isPublic, ReviewCompletion completion) {
  auto maker = ugcPath();
  maker->appendPathComponent(std::string("answers"));
  maker->appendRequiredPathComponent(review ? review->identifier() : std::nullopt, "review identifier");
  maker->appendPathComponent(std::string("reply"));
  mt_UGCPostReviewReply(maker, review, reply, isPublic, std::move(completion));
}

void KVUSReviewsAPIClient::getReviewsCountForDeal(const std::string& dealIdentifier, int filter,
                                                  CountCompletion completion) {
  const auto filterText = mt_UGCGReviewFilter(filter);
  auto maker = ugcPath();
  maker->appendPathComponent(std::string("reviews"));
  maker->addQueryParamConditional("filter_by", filterText ? Json(*filterText) : Json(), filterText.has_value());
  maker->addQueryParam("dealId", Json(dealIdentifier));
  maker->addQueryParam("page", Json(1));
  maker->addQueryParam("per_page", Json(1));
  getReviewsCountFromURLPath(maker, std::move(completion));
}
