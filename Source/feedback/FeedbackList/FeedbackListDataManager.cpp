#include "Source/feedback/FeedbackList/FeedbackListDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/model/KVReview.h"
#include "Source/backend/model/KVReviewReply.h"

namespace {

// The pages read for one review at the most, as many as the list's.
constexpr int kStatePageSize = 25;
constexpr int kStateMostPages = 40;

}  // namespace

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

void FeedbackListDataManager::requestReplyStateWithIdentifier(const std::string& identifier,
                                                              KVOutcomeCheck::StateCompletion completion) {
  auto client = apiClient_;
  if (!client) {
    if (completion) completion(KVActionState::kNotKnown, std::nullopt);
    return;
  }
  // The back end has no look-up of one review: its pages are read until it shows.
  auto readPage = std::make_shared<std::function<void(int)>>();
  *readPage = [client, identifier, completion, weakRead = std::weak_ptr<std::function<void(int)>>(readPage)](int page) {
    client->getReviewsPage(
        page, kStatePageSize, KVReviewsAPIClient::kFilterAll,
        [identifier, completion, page, read = weakRead.lock()](const std::optional<KVReviewsAPIClient::Reviews>& reviews,
                                                                const KVReviewsAPIClient::Error& error) {
          if (!completion) return;
          if (error || !reviews) return completion(KVActionState::kNotKnown, error);
          for (const auto& review : *reviews) {
            if (!review || review->identifier() != identifier) continue;
            const bool replied = review->reply() != nullptr || !review->replyableValue();
            return completion(replied ? KVActionState::kDone : KVActionState::kNotDone, std::nullopt);
          }
          if (reviews->size() < static_cast<std::size_t>(kStatePageSize) || page >= kStateMostPages || !read) {
            return completion(KVActionState::kNotKnown, std::nullopt);
          }
          (*read)(page + 1);
        });
  };
  (*readPage)(1);
}
