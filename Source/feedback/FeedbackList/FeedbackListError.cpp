/*
 * Builds the errors that the review list and the reply screen show, with their texts and, where a
 * new try makes sense, a recovery block. A failed page and a failed reply both go through
 * retryError, which wraps a callback that calls the recoverer's event again. The no-results and
 * answered-meanwhile errors are given no recovery, as there is nothing to send again. Texts are
 * read from a passed error before it is moved into the result.
 */
#include "Source/feedback/FeedbackList/FeedbackListError.h"

#include "Source/feedback/FeedbackList/FeedbackListProtocols.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"

FeedbackListError FeedbackListError::retryError(FeedbackListErrorCode code,
                                                std::shared_ptr<const foundation::DomainError> error,
                                                std::function<bool()> retry, bool action) {
  // didRecover says that the retry was started, not that it succeeded: the callbacks passed in
  // return true once the event was called on a living recoverer.
  auto attempter = MTRecoveryAttempter::attempterWithBlock(
      [retry = std::move(retry)](const MTAbstractError&, long, bool& didRecover) { didRecover = retry(); });
  // Must come before std::move(error) below, since actionRetryTexts still reads the error.
  UserInfo info = action ? actionRetryTexts(error) : retryTexts(true);
  info.cancelButtonTitle = KVLocalizedString("general_general_dismiss");
  return errorWithCode(static_cast<long>(code), std::move(error),
                       std::vector<std::string>{KVLocalizedString("error_request_fail_retry_action")}, std::move(attempter),
                       std::move(info));
}

FeedbackListError FeedbackListError::listingErrorWithError(
    std::shared_ptr<const foundation::DomainError> error,
    std::shared_ptr<FeedbackListErrorRecovererProtocol> recoverer) {
  // Held weakly: the error may be kept by the screen that the recoverer owns.
  std::weak_ptr<FeedbackListErrorRecovererProtocol> weak = recoverer;
  return retryError(FeedbackListErrorCode::listingError, std::move(error), [weak] {
    auto target = weak.lock();
    // With the recoverer gone there is nobody to load for, so the retry reports that it did not
    // recover.
    if (!target) return false;
    target->eventRequestFeedbacks();
    return true;
  });
}

FeedbackListError FeedbackListError::replyErrorWithError(
    std::shared_ptr<const foundation::DomainError> error, const std::string& feedbackIdentifier,
    const std::string& replyText, bool isPublic, std::shared_ptr<FeedbackListErrorRecovererProtocol> recoverer,
    bool outcomeKnown) {
  std::weak_ptr<FeedbackListErrorRecovererProtocol> weak = recoverer;
  // A reply that may have reached the back end is never told as failed, unless the review's
  // record showed it was not (`outcomeKnown`).
  return retryError(
      FeedbackListErrorCode::replyError, std::move(error),
      [weak, feedbackIdentifier, replyText, isPublic] {
        // The lambda owns copies of the identifier and the text, so a retry sends what was typed
        // then, even if the caller's strings have changed or gone.
        auto target = weak.lock();
        if (!target) return false;
        target->eventSendReplyWithFeedbackIdentifier(feedbackIdentifier, replyText, isPublic);
        return true;
      },
      !outcomeKnown);
}

FeedbackListError FeedbackListError::listingNoResultsError() {
  return errorWithCode(static_cast<long>(FeedbackListErrorCode::listingNoResultsError));
}

FeedbackListError FeedbackListError::replyAnsweredMeanwhileTexts(const std::string& storedReply, bool storedIsPublic,
                                                                 bool ownEarlier) {
  UserInfo info;
  info.localizedDescription =
      KVLocalizedString(ownEarlier ? "feedback_reply_earlier_stored_title" : "feedback_reply_answered_meanwhile_title");
  // Two flags pick one of four messages, while the title depends on ownEarlier alone: ownEarlier
  // true with storedIsPublic false gives the earlier_stored title and the earlier_stored_private
  // message.
  const char* message = ownEarlier ? (storedIsPublic ? "feedback_reply_earlier_stored_message"
                                                     : "feedback_reply_earlier_stored_private_message")
                                   : (storedIsPublic ? "feedback_reply_answered_meanwhile_message"
                                                     : "feedback_reply_answered_meanwhile_private_message");
  info.localizedFailureReason = KVFormat::format(KVLocalizedString(message), {KVFormatArgument(storedReply)});
  return errorWithCode(static_cast<long>(FeedbackListErrorCode::replyAnsweredMeanwhileError), nullptr, std::nullopt,
                       nullptr, std::move(info));
}

FeedbackListError FeedbackListError::replyAnsweredMeanwhileErrorWithError(
    std::shared_ptr<const foundation::DomainError> error) {
  UserInfo info;
  if (error) {
    info.localizedDescription = error->errorDescription();
    info.localizedFailureReason = error->localizedFailureReason();
  }
  // Covers both a null error and an error without a description; the failure reason has no such
  // fallback and may stay empty.
  if (!info.localizedDescription) info.localizedDescription = KVLocalizedString("feedback_reply_answered_meanwhile_title");
  info.dismissButtonTitle = KVLocalizedString("general_general_dismiss");
  return errorWithCode(static_cast<long>(FeedbackListErrorCode::replyAnsweredMeanwhileError), std::move(error),
                       std::nullopt, nullptr, std::move(info));
}
