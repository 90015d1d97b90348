#pragma once

#include <memory>
#include <string>

#include "Source/shell/module/MTError.h"

class FeedbackListErrorRecovererProtocol;

enum class FeedbackListErrorCode : long {
  listingError = 0,
  replyError = 1,
  listingNoResultsError = 2,
  replyAnsweredMeanwhileError = 3
};

// The feedback list's errors: a failed page (retry loads again), a failed reply (retry sends the
// same reply again), a review answered meanwhile by another reply, and an empty first page, which
// the list shows as its no-results view.
class FeedbackListError : public MTError<FeedbackListError> {
 public:
  static FeedbackListError listingErrorWithError(std::shared_ptr<const foundation::DomainError> error,
                                                 std::shared_ptr<FeedbackListErrorRecovererProtocol> recoverer);
  // `outcomeKnown`: the back end's record shows the reply is not there, whatever the answer was.
  static FeedbackListError replyErrorWithError(std::shared_ptr<const foundation::DomainError> error,
                                               const std::string& feedbackIdentifier, const std::string& replyText,
                                               bool isPublic,
                                               std::shared_ptr<FeedbackListErrorRecovererProtocol> recoverer,
                                               bool outcomeKnown = false);
  static FeedbackListError listingNoResultsError();
  // What the review's record holds in place of the merchant's reply: another reply (sent from
  // another device meanwhile), or the merchant's own earlier reply (`ownEarlier`: a press whose
  // outcome was not known), shown in the merchant's words with its text.
  static FeedbackListError replyAnsweredMeanwhileTexts(const std::string& storedReply, bool storedIsPublic,
                                                       bool ownEarlier = false);
  // The alert of a reply the review's record shows answered by another (`error`: what it holds);
  // the typed reply stays on its screen, and there is nothing to retry.
  static FeedbackListError replyAnsweredMeanwhileErrorWithError(std::shared_ptr<const foundation::DomainError> error);

  bool isCode(FeedbackListErrorCode code) const { return this->code() == static_cast<long>(code); }

 private:
  // Titled "request failed", unless `action` and the error says that its outcome is not known.
  static FeedbackListError retryError(FeedbackListErrorCode code, std::shared_ptr<const foundation::DomainError> error,
                                      std::function<bool()> retry, bool action = false);
};
