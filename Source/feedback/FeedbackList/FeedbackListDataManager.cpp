#include "Source/feedback/FeedbackList/FeedbackListDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/model/KVReview.h"

FeedbackListDataManager::FeedbackListDataManager() : apiClient_(KVAPI::reviewsClient()) {}

void FeedbackListDataManager::getReviewsPage(int page, int pageSize, int filter, ReviewsCompletion completion) {
  if (!apiClient_) {
    // No back end configured: the answer is still an error, so nobody waits.
    const auto error = FeedbackListError::genericError(nullptr, nullptr, {});
    if (completion) completion(std::nullopt, error);
    return;
  }
  apiClient_->getReviewsPage(page, pageSize, filter, std::move(completion));
}

void FeedbackListDataManager::replyReviewWithIdentifier(const std::string& identifier, const std::string& text,
                                                        bool isPublic, ReviewCompletion completion) {
  auto review = getReviewWithId(identifier);
  if (!review || !apiClient_) {
    const auto error = FeedbackListError::genericError(nullptr, nullptr, {});
    if (completion) completion(nullptr, error);
    return;
  }
  apiClient_->replyReview(review, text, isPublic, std::move(completion));
}

std::shared_ptr<KVReview> FeedbackListDataManager::getReviewWithId(const std::string& identifier) {
  return KVReview::fetchWithIdentifier(identifier);
}
