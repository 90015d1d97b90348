#include "Source/redemption/Classic/KVRedemptionErrorAlert.h"

#include "Source/redemption/KVRedemptionController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/Alert.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewController.h"

void KVRedemptionErrorAlert::present(ui::ViewController& host, const foundation::DomainError& error,
                                     std::function<void()> onCancelled) {
  std::optional<std::string> title = error.errorDescription();
  // A voucher state without a text of its own reads as the redeem module shows it, not as the
  // generic text that names a domain and a code.
  std::optional<std::string> message = KVRedemptionController::readableReasonForError(error);
  if (!message) message = error.localizedFailureReason();
  if (!title && !message) message = KVLocalizedString("general_error_general_error");
  auto alert = Alert::initWithTitle(title, message, KVLocalizedString("general_general_ok"),
                                    [onCancelled = std::move(onCancelled)] {
                                      if (onCancelled) onCancelled();
                                    },
                                    std::nullopt, {});
  alert->showFrom(host.sharedAs<ui::ViewController>());
}
