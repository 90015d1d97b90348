#pragma once

#include <string>

#include "Source/tracking/GABaseTracker.h"

// The analytics events of the customer reviews list: sharing a review, opening and sending a
// reply, and loading a further page.
class FeedbackListTracker : public GABaseTracker<FeedbackListTracker> {
 public:
  static constexpr const char* GCategory = "FEEDBACK";
  // The event of loading a further page of a list, shared with the deal and voucher lists.
  static constexpr const char* kActionSeeMore = "SEE_MORE";

  const std::string GActionShareClick = "SHARE_CLICK";
  const std::string GActionReplyClick = "REPLY_CLICK";
  const std::string GActionReplySend = "REPLY_SEND";
  const std::string GLabelShareClickOther = "OTHER";

  void trackShareClick() const { sendGAEvent(GActionShareClick, GLabelShareClickOther); }
  void trackReplyClick() const { sendGAEvent(GActionReplyClick); }
  void trackSendReply() const { sendGAEvent(GActionReplySend); }
  void trackFeedbackSeeMoreWithPage(long page) const { sendGAEvent(kActionSeeMore, std::nullopt, page); }
};
