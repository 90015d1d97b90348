#pragma once

#include "Source/feedback/FeedbackList/FeedbackListProtocols.h"

// Makes for the feedback presenter what it must not build itself: the action sheet, the
// more-actions popover, the reply screen (by the storyboard's segue) and the share sheet.
class FeedbackListObjectCreator : public FeedbackListPresenterObjectCreatorProtocol {
 public:
  static constexpr const char* kReplySegue = "segue_feedbackReply";

  std::shared_ptr<ui::AlertController> createMoreActionsAlertController() override;
  std::shared_ptr<FeedbackListActionsViewController> createMoreActionsViewControllerWithFeedback(
      const std::shared_ptr<FeedbackListItemDO>& item,
      const std::shared_ptr<FeedbackMoreActionsViewOutputProtocol>& presenter,
      const std::shared_ptr<ui::View>& sender) override;
  bool shareText(const std::string& text, const std::shared_ptr<ui::ViewController>& from,
                 const std::shared_ptr<ui::View>& sender) override;
  // The completion runs while the segue is prepared, before the reply screen shows; a
  // destination of another kind gives it no screen.
  void createReplyViewControllerFromViewController(const std::shared_ptr<KVViewController>& from,
                                                   ReplyCompletion completion) override;
};
