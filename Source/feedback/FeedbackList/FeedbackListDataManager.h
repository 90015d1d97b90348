#pragma once

#include <memory>

#include "Source/feedback/FeedbackList/FeedbackListError.h"
#include "Source/feedback/FeedbackList/FeedbackListProtocols.h"
#include "Source/shell/module/MTDataManager.h"

// The feedback interactor's only road to reviews: pages and replies through the reviews client,
// and a review of the object store by its identifier.
class FeedbackListDataManager : public MTDataManager<FeedbackListError>, public FeedbackListDataManagerProtocol {
 public:
  FeedbackListDataManager();

  const std::shared_ptr<KVReviewsAPIClient>& apiClient() const { return apiClient_; }
  void setApiClient(std::shared_ptr<KVReviewsAPIClient> client) { apiClient_ = std::move(client); }

  void getReviewsPage(int page, int pageSize, int filter, ReviewsCompletion completion) override;
  // A review the store does not hold is answered at once, before this returns, with the
  // module's generic error; nothing is sent.
  void replyReviewWithIdentifier(const std::string& identifier, const std::string& text, bool isPublic,
                                 ReviewCompletion completion) override;
  std::shared_ptr<KVReview> getReviewWithId(const std::string& identifier) override;
  // Reads the pages of all reviews until the review is found, and no page more once the check's
  // deadline has passed.
  void requestReplyStateWithIdentifier(const std::string& identifier, const std::string& text, bool isPublic,
                                       const std::optional<FeedbackListSentReply>& earlier,
                                       KVOutcomeCheck::StateCompletion completion) override;

 private:
  std::shared_ptr<KVReviewsAPIClient> apiClient_;
};
