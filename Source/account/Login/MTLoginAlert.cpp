/*
 * Builds the login dialogs from localized texts and hands them to Alert. The methods are static
 * and keep no state, so whatever a button needs later travels in its handler's captures. A handler
 * that tracks a press sends the event first and then runs the caller's block, which may be empty.
 * The two error dialogs take their texts through titles(), and the one with recovery options also
 * passes the chosen index back into the error.
 */
#include "Source/account/Login/MTLoginAlert.h"

#include <memory>

#include "Source/account/Login/MTLoginError.h"
#include "Source/account/Login/MTLoginTracking.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/Alert.h"
#include "platform/ui/TextField.h"

namespace {

// Title and message of a login error: with a suggested message both; otherwise the title alone,
// shown as the message.
std::pair<Alert::Title, Alert::Title> titles(const MTLoginError& error) {
  if (error.suggestedMessage()) return {error.suggestedTitle(), error.suggestedMessage()};
  return {std::nullopt, error.suggestedTitle()};
}

}  // namespace

void MTLoginAlert::showResetPasswordForEmail(const std::string& email) {
  Alert::showAlertWithTitle(KVLocalizedString("success_success"),
                            KVFormat::format(KVLocalizedString("login_login_reset_password_success"), {KVFormatArgument(email)}),
                            KVLocalizedString("login_login_return"));
}

void MTLoginAlert::showForgotPasswordAlertWithEmail(const std::optional<std::string>& email,
                                                    std::function<void(const std::string&)> acceptBlock) {
  // The field handler captures this copy, so it does not depend on how long the caller's e-mail
  // lives. A missing e-mail and an empty one are treated alike from here on.
  const std::string initial = email.value_or("");
  Alert::showAlertWithTitle(
      KVLocalizedString("login_login_forgot_password_dialog_title"), KVLocalizedString("login_login_reset_password"), true,
      [initial](ui::TextField& field) {
        field.setKeyboardType(ui::KeyboardType::EmailAddress);
        if (!initial.empty()) {
          field.setText(initial);
        } else {
          field.setText("");
          field.setPlaceholder(KVLocalizedString("receipt_receipt_email"));
        }
      },
      true, KVLocalizedString("general_general_cancel"), [] { MTLoginTracking::forgotPasswordCancelClick(); },
      std::vector<std::string>{KVLocalizedString("general_general_ok")}, [acceptBlock](long, const std::string& typed) {
        // The press is tracked even when there is no block to run. The typed text is passed on as
        // it is, with no check here that it looks like an e-mail.
        MTLoginTracking::forgotPasswordSendClick();
        if (acceptBlock) acceptBlock(typed);
      });
}

void MTLoginAlert::showSupportAlertWithForgotPasswordBlock(std::function<void()> forgotPassword,
                                                           std::function<void()> contactSupport) {
  Alert::showAlertWithTitle(
      KVLocalizedString("login_login_problems"), KVLocalizedString("login_login_problems_tip"), KVLocalizedString("general_general_dismiss"),
      [] { MTLoginTracking::needHelpCancelClick(); },
      std::vector<std::string>{KVLocalizedString("login_login_forgot_password_dialog_title"), KVLocalizedString("settings_settings_support_email")},
      [forgotPassword, contactSupport](long index, const std::string&) {
        // The index follows the order of the two titles above: 0 is the forgotten password, 1 is
        // the support e-mail. Reordering the titles means reordering these branches; another index
        // does nothing.
        if (index == 0) {
          MTLoginTracking::needHelpForgotPasswordClick();
          if (forgotPassword) forgotPassword();
        } else if (index == 1) {
          MTLoginTracking::needHelpContactSupportClick();
          if (contactSupport) contactSupport();
        }
      });
}

// The error's recovery options are not passed on here, so an error that has them needs the method
// below for its buttons to appear.
void MTLoginAlert::showLoginErrorAlert(const MTLoginError& error) {
  const auto [title, message] = titles(error);
  Alert::showAlertWithTitle(title, message, error.suggestedCancelButtonTitle());
}

void MTLoginAlert::showLoginErrorWithRecoveryOptionsAlert(const MTLoginError& error) {
  const auto [title, message] = titles(error);
  // The handler may run after the caller's error is gone, so it shares ownership of a copy.
  auto kept = std::make_shared<MTLoginError>(error);
  auto alert = Alert::initWithTitle(title, message, error.suggestedCancelButtonTitle(), nullptr,
                                    error.localizedRecoveryOptions().value_or(std::vector<std::string>{}),
                                    [kept](long index, const std::string&) { kept->attemptRecovery(index); });
  if (const auto option = error.acknowledgingOption()) alert->setAcknowledgingAction(*option);
  alert->show();
}
