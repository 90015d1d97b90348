/*
 * Turns camera states and failed validations or searches into errors that carry their own text
 * and, where something can be done, a recovery. A recovery works through the recoverer passed in:
 * it asks for camera access, opens the settings, or completes the codes in hand and validates them
 * again. The recoverer is captured weakly throughout these closures, so an error kept on screen
 * does not keep it alive, and a recovery that finds it gone does nothing.
 */
#include "Source/redemption/Redeem/MTRedeemError.h"

#include "platform/services/CameraAuthorization.h"

#include <string>
#include <utility>
#include <vector>

#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/KVRedemptionController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/Alert.h"

namespace {

using Recoverer = std::weak_ptr<MTRedeemErrorRecovererProtocol>;

// Dismissing the error forgets the codes in hand, so that no later prompt completes them.
MTAbstractError::OnCancelledBlock clearingCodes(const Recoverer& weakRecoverer) {
  // All three codes go together, because a customer code or deal id left behind would be combined
  // with the next main code.
  return [weakRecoverer](const MTAbstractError&) {
    if (auto recoverer = weakRecoverer.lock()) {
      recoverer->eventUpdateTemporaryMainCode(std::nullopt);
      recoverer->eventUpdateTemporaryCustomerCode(std::nullopt);
      recoverer->eventUpdateTemporaryDealId(std::nullopt);
    }
  };
}

// Asks for the missing code in an alert; its answer completes the codes in hand and validates
// them again. Done as soon as the alert shows.
std::shared_ptr<MTRecoveryAttempter> promptAttempter(const Recoverer& weakRecoverer, bool customerCode) {
  return MTRecoveryAttempter::attempterWithBlock([weakRecoverer, customerCode](const MTAbstractError&, long,
                                                                               bool& didRecover) {
    // With nobody left to receive the answer no alert is shown, and didRecover keeps the value it
    // came with.
    if (weakRecoverer.expired()) return;
    auto alert = Alert::initWithTitle(
        KVLocalizedString("general_error_general_error_duplicated_code"),
        KVLocalizedString(customerCode ? "redemption_redemption_enter_customer_code" : "redemption_redemption_enter_deal_id"),
        true, {}, KVLocalizedString("general_general_cancel"), {},
        std::vector<std::string>{KVLocalizedString("general_general_ok")},
        [weakRecoverer, customerCode](long, const std::string& text) {
          // Checked again because the recoverer may have gone while the alert was open.
          auto recoverer = weakRecoverer.lock();
          if (!recoverer) return;
          if (customerCode) {
            recoverer->eventUpdateTemporaryCustomerCode(text);
          } else {
            recoverer->eventUpdateTemporaryDealId(text);
          }
          // The typed text has to be stored first, since this call validates whatever codes are in
          // hand.
          recoverer->eventValidateTemporaryCodes();
        });
    // True here says that the prompt is on screen, not that the code was accepted. The result
    // comes later through a new validation.
    didRecover = alert && alert->show();
  });
}

}  // namespace

std::optional<MTRedeemError> MTRedeemError::errorWithVideoAuthStatus(
    long status, const std::shared_ptr<MTRedeemErrorRecovererProtocol>& recoverer, MTInvocation invocation) {
  // Status 3 is granted access, so there is nothing to report. Status 0 means the user has not
  // been asked yet, and the rest are treated as refused.
  if (status == 3) return std::nullopt;
  const Recoverer weakRecoverer = recoverer;
  UserInfo info;
  info.cancelButtonTitle = KVLocalizedString("general_general_dismiss");
  if (status == 0) {
    info.localizedDescription = KVLocalizedString("redemption_camera_authorization");
    info.localizedFailureReason = KVLocalizedString("redemption_camera_authorization_description");
    auto attempter = MTRecoveryAttempter::attempterWithBlock(
        [weakRecoverer, invocation](const MTAbstractError&, long, bool& didRecover) {
          auto recoverer = weakRecoverer.lock();
          // The invocation is handed over so that the interrupted action can run again after
          // access is granted. A recoverer that has gone counts as not recovered.
          didRecover = recoverer && recoverer->eventRequestAccessForVideoAndRetry(invocation);
        });
    return errorWithCode(kCameraNotDeterminedCode, nullptr,
                         std::vector<std::string>{KVLocalizedString("general_continue")}, std::move(attempter),
                         std::move(info));
  }
  // Asked only after the undetermined case, so a missing camera is noticed once the status is
  // neither 0 nor 3. Opening the settings would not help there.
  if (!services::CameraAuthorization::shared().hasCamera()) {
    // Nothing to allow: there is no camera on this machine.
    info.localizedDescription = KVLocalizedString("redemption_scan_no_camera_title");
    info.localizedFailureReason = KVLocalizedString("redemption_scan_no_camera_message");
    // An alert of its own with only "Dismiss" (the recovery does nothing): the screen shows it
    // over the scanner, not inline on the code screen.
    auto dismiss = MTRecoveryAttempter::attempterWithBlock([](const MTAbstractError&, long, bool&) {});
    // Shares its code with the refused case below, so the code alone does not tell the two apart.
    // The texts and the recovery do.
    return errorWithCode(kCameraNotAuthorizedCode, nullptr, std::nullopt, std::move(dismiss), std::move(info));
  }
  info.localizedDescription = KVLocalizedString("redemption_scan_camera_no_auth_title");
  info.localizedFailureReason = KVLocalizedString("redemption_scan_camera_no_auth_message");
  auto attempter =
      MTRecoveryAttempter::attempterWithBlock([weakRecoverer](const MTAbstractError&, long, bool& didRecover) {
        auto recoverer = weakRecoverer.lock();
        // Recovered means that the settings were opened. Whether access is then allowed is not
        // known here.
        didRecover = recoverer && recoverer->eventOpenSettings();
      });
  return errorWithCode(kCameraNotAuthorizedCode, nullptr,
                       std::vector<std::string>{KVLocalizedString("navigation_navigation_settings")},
                       std::move(attempter), std::move(info));
}

MTRedeemError MTRedeemError::errorWithVoucherError(const foundation::DomainError& error,
                                                   const std::shared_ptr<MTRedeemErrorRecovererProtocol>& recoverer) {
  const Recoverer weakRecoverer = recoverer;
  auto underlying = error.shared();
  // Maps the controller's codes to this module's: a bad voucher shows its reason, an ambiguous
  // code asks for one more detail, and the rest becomes a general failure with a retry text.
  switch (error.code()) {
    case KVRedemptionController::kValidationErrorCode: {
      UserInfo info;
      info.onCancelled = clearingCodes(weakRecoverer);
      // A voucher state without a text of its own (refunded, cancelled) still reads as a reason.
      info.localizedFailureReason = KVRedemptionController::readableReasonForError(error);
      return errorWithCode(kVoucherErrorCode, std::move(underlying), std::nullopt, nullptr, std::move(info));
    }
    case KVRedemptionController::kInvalidCodeErrorCode: {
      // A code refused before any request reads like a code that does not exist.
      auto invalid = KVError::errorWithCode(KVRedemptionController::kValidationErrorCode,
                                            KVVoucher::doesNotExistsError().shared());
      UserInfo info;
      info.onCancelled = clearingCodes(weakRecoverer);
      return errorWithCode(kVoucherErrorCode, invalid.shared(), std::nullopt, nullptr, std::move(info));
    }
    case KVRedemptionController::kDuplicatedCodeErrorCode:
    case KVRedemptionController::kDuplicatedCustomerCodeErrorCode: {
      // An ambiguous main code is settled by the customer code, and an ambiguous customer code by
      // the deal id. So a code shared by two vouchers first prompts for the customer code, and if
      // the next validation reports that as duplicated too, the deal id is asked for.
      const bool askForCustomerCode = error.code() == KVRedemptionController::kDuplicatedCodeErrorCode;
      const long code = askForCustomerCode ? kDuplicatedCodeCode : kDuplicatedCustomerCodeCode;
      // Without a recoverer there is nobody to take the typed answer, so the error carries no
      // prompt.
      if (!recoverer) return errorWithCode(code, std::move(underlying));
      // No clearing on cancel is attached, unlike the other cases: the codes in hand must survive
      // for the prompt's answer to complete them.
      return errorWithCode(code, std::move(underlying), std::vector<std::string>{},
                           promptAttempter(weakRecoverer, askForCustomerCode));
    }
    default: {
      UserInfo info;
      // Covers failures that say nothing about the voucher, so the text suggests trying again.
      info.localizedFailureReason = KVLocalizedString("error_request_fail_retry_title");
      info.onCancelled = clearingCodes(weakRecoverer);
      return errorWithCode(kValidationFailedCode, std::move(underlying), std::nullopt, nullptr, std::move(info));
    }
  }
}

MTRedeemError MTRedeemError::errorWithQueryError(const foundation::DomainError& error,
                                                 const std::shared_ptr<MTRedeemErrorRecovererProtocol>& recoverer,
                                                 MTInvocation invocation) {
  UserInfo info;
  info.localizedFailureReason = KVLocalizedString("error_request_fail_retry_title");
  // The invocation is the search to repeat, and the original error stays attached as the
  // underlying one.
  return retryErrorWithCode(kQueryErrorCode, error.shared(), recoverer, std::move(invocation), std::move(info));
}

// Purely informative: it has no underlying error, no recovery and no clearing of codes.
MTRedeemError MTRedeemError::multipleVouchersError() {
  UserInfo info;
  info.localizedDescription = KVLocalizedString("general_error_general_error_duplicated_code");
  return errorWithCode(kMultipleVouchersCode, nullptr, std::nullopt, nullptr, std::move(info));
}
