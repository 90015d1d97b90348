/*
 * Fills a review item from its constructor arguments, moving the strings in and leaving the four
 * formatted texts empty until the presenter sets them.
 */
#include "Source/feedback/FeedbackList/FeedbackListItemDO.h"

// Callers pass the arguments by position, and the last three are all bool: exchanging
// isReplyPublic and canReply would still compile, so check the order at the call when adding one.
FeedbackListItemDO::FeedbackListItemDO(std::string identifier, std::optional<std::string> userName,
                                       std::optional<foundation::Date> date, bool isStarReview,
                                       std::optional<float> stars, bool isPositive,
                                       std::optional<std::string> optionTitle, std::string message, bool isReplied,
                                       std::optional<foundation::Date> replyDate,
                                       std::optional<std::string> replyText, bool isReplyPublic, bool canReply,
                                       bool canShare)
    : identifier_(std::move(identifier)),
      userName_(std::move(userName)),
      date_(date),
      isStarReview_(isStarReview),
      stars_(stars),
      isPositive_(isPositive),
      optionTitle_(std::move(optionTitle)),
      message_(std::move(message)),
      isReplied_(isReplied),
      replyDate_(replyDate),
      replyText_(std::move(replyText)),
      isReplyPublic_(isReplyPublic),
      canReply_(canReply),
      canShare_(canShare) {}
