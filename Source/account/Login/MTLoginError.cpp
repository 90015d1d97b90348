/*
 * Turns a failed login step into an error that a dialog can show, with texts, button titles and,
 * for some kinds, recovery options. loginErrorWithError picks the kind from the cause and the
 * number of attempts; the other public factories each build one kind. Codes 64 to 70 keep the
 * kinds apart. Where options are offered, the error carries an attempter that maps the pressed
 * option's index to events on the recoverer, so the option texts and the index checks must stay in
 * the same order.
 */
#include "Source/account/Login/MTLoginError.h"

#include "Source/account/Login/MTLoginErrorRecovererProtocol.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/Tracking.h"

namespace {

MTAbstractError::UserInfo info(std::optional<std::string> descriptionKey, std::optional<std::string> reason,
                               std::optional<std::string> cancelKey) {
  MTAbstractError::UserInfo userInfo;
  if (descriptionKey) userInfo.localizedDescription = KVLocalizedString(*descriptionKey);
  userInfo.localizedFailureReason = std::move(reason);
  // The cancel key has three cases: absent leaves both button titles unset, empty sets them to
  // empty text without a lookup, and another key sets them to its localized text. The dismiss
  // title follows the cancel title.
  if (cancelKey) userInfo.cancelButtonTitle = cancelKey->empty() ? std::string() : KVLocalizedString(*cancelKey);
  if (cancelKey) userInfo.dismissButtonTitle = userInfo.cancelButtonTitle;
  return userInfo;
}

std::vector<std::string> texts(std::initializer_list<const char*> keys) {
  std::vector<std::string> out;
  for (const char* key : keys) out.push_back(KVLocalizedString(key));
  return out;
}

void sendLoginEvent(const char* action, const char* label) {
  Tracking::GASendEventWithCategory("LOGIN", action, std::string(label), std::nullopt);
}

}  // namespace

// A null error means the login itself worked but gave no merchant, so it is tested before the
// count. The counts are compared for equality: with a threshold of n, attempt n offers the
// password, attempt 2n offers more help, and n + 1 or 2n + 1 gets the generic error.
MTLoginError MTLoginError::loginErrorWithError(std::shared_ptr<const foundation::DomainError> error, long attempts,
                                               const std::shared_ptr<MTLoginErrorRecovererProtocol>& recoverer) {
  if (!error) return mt_noMerchantError(recoverer);
  if (attempts == kHelpThreshold) return mt_fewAttemptsError(std::move(error), recoverer);
  if (attempts == 2 * kHelpThreshold) return mt_manyAttemptsError(std::move(error), recoverer);
  return mt_genericError(std::move(error));
}

MTLoginError MTLoginError::mt_genericError(std::shared_ptr<const foundation::DomainError> error) {
  return errorWithCode(64, std::move(error));
}

MTLoginError MTLoginError::mt_noMerchantError(const std::shared_ptr<MTLoginErrorRecovererProtocol>& recoverer) {
  // The error may be kept by an open dialog, and through it this block; a weak pointer keeps the
  // dialog from holding the recoverer alive. The attempters below do the same.
  std::weak_ptr<MTLoginErrorRecovererProtocol> weak = recoverer;
  auto attempter = MTRecoveryAttempter::attempterWithBlock([weak](const MTAbstractError&, long index, bool& did) {
    auto r = weak.lock();
    if (!r || index != 0) return;
    // Success here is whatever opening the app reports. When the recoverer is gone or the index is
    // not 0, did is left untouched.
    did = r->eventOpenConsumerApp();
  });
  return errorWithCode(65, nullptr, texts({"login_login_kolvane_app"}), attempter,
                       info("login_login_no_merchant", std::nullopt, std::string("login_login_return")));
}

MTLoginError MTLoginError::mt_fewAttemptsError(std::shared_ptr<const foundation::DomainError> error,
                                               const std::shared_ptr<MTLoginErrorRecovererProtocol>& recoverer) {
  std::weak_ptr<MTLoginErrorRecovererProtocol> weak = recoverer;
  auto attempter = MTRecoveryAttempter::attempterWithBlock([weak](const MTAbstractError&, long index, bool& did) {
    auto r = weak.lock();
    // Only index 0 exists, the show-password option. The check comes before the tracking event, so
    // a press that cannot be carried out is not counted.
    if (!r || index != 0) return;
    sendLoginEvent("SHOW_CLICK", "FROM_HELP");
    r->eventSoftResetLoginAttempts(true);
    r->eventShowPassword(true);
    did = true;
  });
  return errorWithCode(66, std::move(error), texts({"login_login_show_password"}), attempter,
                       info("login_login_problems", KVLocalizedString("login_login_problems_tip"), std::string("general_general_dismiss")));
}

MTLoginError MTLoginError::mt_manyAttemptsError(std::shared_ptr<const foundation::DomainError> error,
                                                const std::shared_ptr<MTLoginErrorRecovererProtocol>& recoverer) {
  std::weak_ptr<MTLoginErrorRecovererProtocol> weak = recoverer;
  auto attempter = MTRecoveryAttempter::attempterWithBlock([weak](const MTAbstractError&, long index, bool& did) {
    auto r = weak.lock();
    if (!r) return;
    // The cases follow the order of the three texts passed to errorWithCode below. The first two
    // leave for another way in, so they reset the attempts with false and hide the password again;
    // dismissing resets with true and leaves the password display alone.
    switch (index) {
      case 0:
        sendLoginEvent("FORGET_CLICK", "FROM_HELP");
        r->eventForgotPasswordWithEmail(std::nullopt);
        r->eventSoftResetLoginAttempts(false);
        r->eventShowPassword(false);
        did = true;
        break;
      case 1:
        sendLoginEvent("SUPPORT_CLICK", "FROM_HELP");
        r->eventShowSupport(true);
        r->eventSoftResetLoginAttempts(false);
        r->eventShowPassword(false);
        did = true;
        break;
      case 2:
        r->eventSoftResetLoginAttempts(true);
        did = true;
        break;
      default:
        break;
    }
  });
  // The empty cancel key gives this error empty button titles, so the dismissal has to be one of
  // the options.
  auto userInfo = info("login_login_problems_more_help", KVLocalizedString("login_login_problems_tip"), std::string());
  // This number is the position of the dismiss text in the list below and of case 2 above; all
  // three must change together.
  userInfo.acknowledgingOption = 2;  // "Dismiss": no cancel here, Escape goes through it
  return errorWithCode(67, std::move(error),
                       texts({"login_login_forgot_password_dialog_title", "settings_settings_support_email",
                              "general_general_dismiss"}),
                       attempter, std::move(userInfo));
}

MTLoginError MTLoginError::resetPasswordErrorWithError(std::shared_ptr<const foundation::DomainError> error,
                                                       const std::string& email) {
  // The address is put into the reason, not the title, so the dialog shows it as the message.
  const std::string reason = KVFormat::format(KVLocalizedString("login_login_reset_password_error"), {KVFormatArgument(email)});
  return errorWithCode(68, std::move(error), std::nullopt, nullptr,
                       info("voucher_voucher_error_short", reason, std::string("login_login_return")));
}

MTLoginError MTLoginError::countryError() {
  // No request has failed here, so a cause is made up with code 2000, the one the data manager
  // also reports when it has no client.
  return errorWithCode(69, std::make_shared<KVError>(KVError::errorWithCode(2000)), std::nullopt, nullptr,
                       info("login_login_no_country", std::nullopt, std::nullopt));
}

MTLoginError MTLoginError::merchantErrorWithError(std::shared_ptr<const foundation::DomainError> error) {
  // The cause is kept inside the error, while the user sees a fixed text about the connection
  // whatever the cause was. Without a cancel key the button titles stay unset.
  return errorWithCode(70, std::move(error), std::nullopt, nullptr,
                       info("error_request_fail_retry_title", KVLocalizedString("error_check_internet_message"), std::nullopt));
}
