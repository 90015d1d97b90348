/*
 * Builds the error for a payment page that could not be loaded, with localized texts, a dismiss
 * button and a single retry action. Choosing retry runs a block that asks the recoverer for
 * payments again, if it is still alive.
 */
#include "Source/payments/History/MTPaymentHistoryError.h"

#include "Source/payments/History/MTPaymentHistoryErrorRecovererProtocol.h"
#include "Source/shell/KVLocalizationManager.h"

MTPaymentHistoryError MTPaymentHistoryError::paymentsListingErrorWithError(
    std::shared_ptr<const foundation::DomainError> error,
    const std::shared_ptr<MTPaymentHistoryErrorRecovererProtocol>& recoverer) {
  UserInfo info;
  info.localizedDescription = KVLocalizedString("error_request_fail_retry_title");
  info.localizedFailureReason = KVLocalizedString("error_request_fail_retry_message");
  info.cancelButtonTitle = KVLocalizedString("general_general_dismiss");
  // The recoverer is the list's presenter, which its screen keeps: the error holds it weakly.
  std::weak_ptr<MTPaymentHistoryErrorRecovererProtocol> weak = recoverer;
  // Taken at creation, since the block keeps only the weak pointer: didRecover reports whether a
  // recoverer was given, not whether it still exists when the block runs.
  const bool hasRecoverer = recoverer != nullptr;
  auto attempter =
      MTRecoveryAttempter::attempterWithBlock([weak, hasRecoverer](const MTAbstractError&, long, bool& didRecover) {
        if (auto target = weak.lock()) target->eventRequestPayments();
        didRecover = hasRecoverer;
      });
  return errorWithCode(kPaymentsListingErrorCode, std::move(error),
                       std::vector<std::string>{KVLocalizedString("error_request_fail_retry_action")}, attempter,
                       std::move(info));
}
