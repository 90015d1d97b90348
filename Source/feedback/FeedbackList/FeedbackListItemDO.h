/*
 * Carries one review with its reply from the interactor to the screens. The review's own values
 * are set once by the constructor and have getters alone, while the four formatted texts have
 * setters and are filled later. Items are handed around by shared pointer, so a text set through
 * one holder is seen by the others.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Date.h"

// One review as the feedback screens show it. The interactor makes it; the presenter fills the
// four formatted texts in place, so the same object, once shown, carries its display texts.
class FeedbackListItemDO {
 public:
  // Optional arguments mean the review or its reply lacks that value; identifier and message are
  // plain strings, for which the interactor passes an empty one when missing.
  FeedbackListItemDO(std::string identifier, std::optional<std::string> userName, std::optional<foundation::Date> date,
                     bool isStarReview, std::optional<float> stars, bool isPositive,
                     std::optional<std::string> optionTitle, std::string message, bool isReplied,
                     std::optional<foundation::Date> replyDate, std::optional<std::string> replyText,
                     bool isReplyPublic, bool canReply, bool canShare);

  const std::string& identifier() const { return identifier_; }
  const std::optional<std::string>& userName() const { return userName_; }
  const std::optional<foundation::Date>& date() const { return date_; }
  bool isStarReview() const { return isStarReview_; }
  const std::optional<float>& stars() const { return stars_; }
  bool isPositive() const { return isPositive_; }
  const std::optional<std::string>& optionTitle() const { return optionTitle_; }
  const std::string& message() const { return message_; }
  bool isReplied() const { return isReplied_; }
  const std::optional<foundation::Date>& replyDate() const { return replyDate_; }
  const std::optional<std::string>& replyText() const { return replyText_; }
  bool isReplyPublic() const { return isReplyPublic_; }
  bool canReply() const { return canReply_; }
  bool canShare() const { return canShare_; }

  // Empty until formatted, and afterwards still empty for a review without a date.
  const std::optional<std::string>& formattedDate() const { return formattedDate_; }
  void setFormattedDate(std::optional<std::string> text) { formattedDate_ = std::move(text); }
  // Set only for a review with a reply.
  const std::optional<std::string>& formattedReplyDate() const { return formattedReplyDate_; }
  void setFormattedReplyDate(std::optional<std::string> text) { formattedReplyDate_ = std::move(text); }
  // Set only when the reply is private, so its presence can stand for that note.
  const std::optional<std::string>& formattedPrivateString() const { return formattedPrivateString_; }
  void setFormattedPrivateString(std::optional<std::string> text) { formattedPrivateString_ = std::move(text); }
  // The message in quotation marks, which is also the text that gets shared.
  const std::optional<std::string>& formattedMessage() const { return formattedMessage_; }
  void setFormattedMessage(std::optional<std::string> text) { formattedMessage_ = std::move(text); }

 private:
  std::string identifier_;
  std::optional<std::string> userName_;
  std::optional<foundation::Date> date_;
  bool isStarReview_;
  std::optional<float> stars_;
  bool isPositive_;
  std::optional<std::string> optionTitle_;
  std::string message_;
  bool isReplied_;
  std::optional<foundation::Date> replyDate_;
  std::optional<std::string> replyText_;
  // True as well when there is no reply, so read it together with isReplied_.
  bool isReplyPublic_;
  bool canReply_;
  bool canShare_;
  std::optional<std::string> formattedDate_;
  std::optional<std::string> formattedReplyDate_;
  std::optional<std::string> formattedPrivateString_;
  std::optional<std::string> formattedMessage_;
};
