/*
 * Creates the screens and sheets that the feedback presenter asks for, which keeps the concrete
 * classes out of its logic. The sheet and the popover come back as return values, while the reply
 * screen is handed over in a completion, because the segue makes it.
 */
#include "Source/feedback/FeedbackList/FeedbackListObjectCreator.h"

#include "Source/feedback/FeedbackList/MTTextSharer.h"
#include "Source/feedback/Views/FeedbackListActionsViewController.h"
#include "Source/feedback/Views/FeedbackListReplyViewController.h"
#include "Source/uikit/Alert.h"
#include "platform/ui/AlertController.h"

// Comes without title, message or actions; the caller adds the actions before showing it.
std::shared_ptr<ui::AlertController> FeedbackListObjectCreator::createMoreActionsAlertController() {
  return Alert::makeController(std::nullopt, std::nullopt, ui::AlertControllerStyle::ActionSheet);
}

std::shared_ptr<FeedbackListActionsViewController> FeedbackListObjectCreator::createMoreActionsViewControllerWithFeedback(
    const std::shared_ptr<FeedbackListItemDO>& item, const std::shared_ptr<FeedbackMoreActionsViewOutputProtocol>& presenter,
    const std::shared_ptr<ui::View>& sender) {
  return FeedbackListActionsViewController::initWithFeedback(item, presenter, sender);
}

bool FeedbackListObjectCreator::shareText(const std::string& text, const std::shared_ptr<ui::ViewController>& from,
                                          const std::shared_ptr<ui::View>& sender) {
  return MTTextSharer::shareText(text, from, sender);
}

void FeedbackListObjectCreator::createReplyViewControllerFromViewController(const std::shared_ptr<KVViewController>& from,
                                                                            ReplyCompletion completion) {
  // Without a starting screen no segue runs and the completion is not called.
  if (!from) return;
  from->performSegueFromSelfWithIdentifier(
      kReplySegue, [completion](const std::shared_ptr<ui::ViewController>& destination,
                                const std::optional<foundation::DomainError>& error) {
        // The cast gives null for another kind of destination, so the completion must check its
        // screen; the error is passed on unchanged.
        if (completion) completion(std::dynamic_pointer_cast<FeedbackListReplyViewController>(destination), error);
      });
}
