/*
 * Separates the building of the flow's views from its use: an interface describes what can be
 * built, and one class implements it. A caller that holds the interface can be given another
 * builder. Three of the methods return their object directly, while the success screen is handed
 * to a completion because a segue creates it.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/growth/Unpause/UnpauseNotificationBanner.h"
#include "platform/foundation/DomainError.h"

// The controllers are only named through pointers here; the source file includes the full types,
// which its cast needs.
class KVViewController;
class UnpauseSuccessViewController;

namespace ui {
class AlertController;
}

// Builds the banner, the two alerts and the success screen of the un-pause flow; it shows
// nothing and adds no action.
class UnpausePresenterObjectCreatorProtocol {
 public:
  using SuccessCompletion = std::function<void(const std::shared_ptr<UnpauseSuccessViewController>& screen,
                                               const std::optional<foundation::DomainError>& error)>;
  // Virtual, so that a builder can be destroyed through a pointer to the interface.
  virtual ~UnpausePresenterObjectCreatorProtocol() = default;
  // The legal notice follows the deal info after a blank line, in one message.
  virtual std::shared_ptr<ui::AlertController> createUnpauseConfirmationAlert(const std::string& title,
                                                                              const std::string& dealInfo,
                                                                              const std::string& legalNotice) = 0;
  // An action sheet with a title and no message; on a tablet the caller sets the view it points
  // at.
  virtual std::shared_ptr<ui::AlertController> createNotNowAlert(const std::string& title) = 0;
  // The completion may run before this call returns, which happens when from is null, so the
  // caller's state has to be ready beforehand. The screen can be null without an error.
  virtual void createSuccessViewFromViewController(const std::shared_ptr<KVViewController>& from,
                                                   SuccessCompletion completion) = 0;
  // The banner keeps both blocks. If the owner of the banner is captured in them, it should be
  // captured weakly, or the two keep each other alive.
  virtual std::shared_ptr<UnpauseNotificationBanner> createUnpauseBanner(const std::string& title,
                                                                         const std::string& actionTitle,
                                                                         const std::string& imageName,
                                                                         UnpauseNotificationBanner::Block actionBlock,
                                                                         UnpauseNotificationBanner::Block dismissBlock) = 0;
};

// Has no data members, so one builder can serve repeated calls without carrying anything over.
class UnpauseObjectCreator : public UnpausePresenterObjectCreatorProtocol {
 public:
  // Has to match the identifier of the segue on the controller passed as from; otherwise no
  // success screen comes back.
  static constexpr const char* kSuccessSegue = "segue_success";

  std::shared_ptr<ui::AlertController> createUnpauseConfirmationAlert(const std::string& title,
                                                                      const std::string& dealInfo,
                                                                      const std::string& legalNotice) override;
  std::shared_ptr<ui::AlertController> createNotNowAlert(const std::string& title) override;
  void createSuccessViewFromViewController(const std::shared_ptr<KVViewController>& from,
                                           SuccessCompletion completion) override;
  std::shared_ptr<UnpauseNotificationBanner> createUnpauseBanner(const std::string& title,
                                                                 const std::string& actionTitle,
                                                                 const std::string& imageName,
                                                                 UnpauseNotificationBanner::Block actionBlock,
                                                                 UnpauseNotificationBanner::Block dismissBlock) override;
};
