#include "Source/feedback/FeedbackList/FeedbackListDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/model/KVReview.h"
#include "Source/backend/model/KVReviewReply.h"
#include "platform/foundation/Log.h"

namespace {

// The pages read for one review at the most, as many as the list's.
constexpr int kStatePageSize = 25;
constexpr int kStateMostPages = 40;

// A review holds this reply when its reply is the text and the flag sent, and the merchant's own
// earlier reply when it is that press's text and flag; a review that takes no reply any more shows
// no reply of its own (one it could not read) and holds nothing to go by.
void stateOfReply(const KVReview& review, const std::string& text, bool isPublic,
                  const std::optional<FeedbackListSentReply>& earlier, const KVOutcomeCheck::StateCompletion& completion) {
  const auto reply = review.reply();
  if (!reply || !reply->reply()) return completion(KVActionState::kNotDone, std::nullopt);
  if (*reply->reply() == text && reply->isPublicValue() == isPublic) {
    return completion(KVActionState::kDone, std::nullopt);
  }
  const bool own = earlier && earlier->text == *reply->reply() && earlier->isPublic == reply->isPublicValue();
  completion(KVActionState::kOtherwise,
             FeedbackListError::replyAnsweredMeanwhileTexts(*reply->reply(), reply->isPublicValue(), own));
}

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

void FeedbackListDataManager::requestReplyStateWithIdentifier(const std::string& identifier, const std::string& text,
                                                              bool isPublic,
                                                              const std::optional<FeedbackListSentReply>& earlier,
                                                              KVOutcomeCheck::StateCompletion completion) {
  auto client = apiClient_;
  if (!client) {
    if (completion) completion(KVActionState::kNotKnown, std::nullopt);
    return;
  }
  // The back end has no look-up of one review: its pages are read until it shows, within the
  // check's deadline. Past it the check has ended as not known: no further page is asked for.
  const double endsAt = KVRequestDoor::openSeconds() + KVOutcomeCheck::kCheckDeadline;
  auto readPage = std::make_shared<std::function<void(int)>>();
  *readPage = [client, identifier, text, isPublic, earlier, completion, endsAt,
               weakRead = std::weak_ptr<std::function<void(int)>>(readPage)](int page) {
    client->getReviewsPage(
        page, kStatePageSize, KVReviewsAPIClient::kFilterAll,
        [identifier, text, isPublic, earlier, completion, page, endsAt, read = weakRead.lock()](
            const std::optional<KVReviewsAPIClient::Reviews>& reviews, const KVReviewsAPIClient::Error& error) {
          if (!completion) return;
          if (error || !reviews) return completion(KVActionState::kNotKnown, error);
          for (const auto& review : *reviews) {
            if (!review || review->identifier() != identifier) continue;
            return stateOfReply(*review, text, isPublic, earlier, completion);
          }
          if (reviews->size() < static_cast<std::size_t>(kStatePageSize) || page >= kStateMostPages || !read) {
            return completion(KVActionState::kNotKnown, std::nullopt);
          }
          if (KVRequestDoor::openSeconds() >= endsAt) {
            foundation::Log::warning("a review's reply check stopped at page ", page, ": past its deadline");
            return completion(KVActionState::kNotKnown, std::nullopt);
          }
          (*read)(page + 1);
        });
  };
  (*readPage)(1);
}
