/*
 * Assembles the alerts, the banner and the success screen for the un-pause flow. The alerts come
 * back without buttons, so the caller adds its actions before it shows them. The success screen is
 * made by a segue and therefore arrives through a completion.
 */
#include "Source/growth/Unpause/UnpauseObjectCreator.h"

#include "Source/growth/Unpause/UnpauseSuccessViewController.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/uikit/Alert.h"
#include "platform/ui/AlertController.h"

std::shared_ptr<ui::AlertController> UnpauseObjectCreator::createUnpauseConfirmationAlert(
    const std::string& title, const std::string& dealInfo, const std::string& legalNotice) {
  return Alert::makeController(title, dealInfo + "\n\n" + legalNotice, ui::AlertControllerStyle::Alert);
}

std::shared_ptr<ui::AlertController> UnpauseObjectCreator::createNotNowAlert(const std::string& title) {
  return Alert::makeController(title, std::nullopt, ui::AlertControllerStyle::ActionSheet);
}

void UnpauseObjectCreator::createSuccessViewFromViewController(const std::shared_ptr<KVViewController>& from,
                                                               SuccessCompletion completion) {
  // Without a source controller the completion runs at once with neither screen nor error, so a
  // caller has to test the screen and not just the error.
  if (!from) {
    if (completion) completion(nullptr, std::nullopt);
    return;
  }
  from->performSegueFromSelfWithIdentifier(
      kSuccessSegue, [completion](const std::shared_ptr<ui::ViewController>& destination,
                                  const std::optional<foundation::DomainError>& error) {
        // The cast gives null when the segue leads to another class of controller; the error is
        // passed on unchanged.
        if (completion) completion(std::dynamic_pointer_cast<UnpauseSuccessViewController>(destination), error);
      });
}

std::shared_ptr<UnpauseNotificationBanner> UnpauseObjectCreator::createUnpauseBanner(
    const std::string& title, const std::string& actionTitle, const std::string& imageName,
    UnpauseNotificationBanner::Block actionBlock, UnpauseNotificationBanner::Block dismissBlock) {
  auto banner = std::make_shared<UnpauseNotificationBanner>();
  // The title and the action title share one text on two lines, "title" above "actionTitle".
  banner->setupNotificationWithTitle(title + "\n" + actionTitle, imageName, std::move(actionBlock),
                                     std::move(dismissBlock));
  return banner;
}
