/*
 * Builds the module's two errors with their texts, buttons and callbacks. Both report cancelling
 * to the recoverer; only the failed request also carries a recovery attempter. The presenter
 * branches on that attempter: with one it shows the alert over its screen, without one it passes
 * the error to its delegate.
 */
#include "Source/account/MerchantSelector/MTMerchantSelectorError.h"

#include "Source/account/MerchantSelector/MTMerchantSelectorErrorRecovererProtocol.h"
#include "Source/shell/KVLocalizationManager.h"

namespace {

// The recoverer is the selector's presenter, which its screen keeps: the error holds it weakly.
MTAbstractError::OnCancelledBlock cancelBlock(const std::shared_ptr<MTMerchantSelectorErrorRecovererProtocol>& recoverer) {
  // A null recoverer is fine here: the weak pointer then locks to null and cancelling does
  // nothing.
  std::weak_ptr<MTMerchantSelectorErrorRecovererProtocol> weak = recoverer;
  return [weak](const MTAbstractError& error) {
    if (auto target = weak.lock()) target->eventCancelMerchantSelection(error);
  };
}

}  // namespace

// The underlying error may be null, as when the interactor has no data manager to ask.
MTMerchantSelectorError MTMerchantSelectorError::merchantSelectorError(
    std::shared_ptr<const foundation::DomainError> error,
    const std::shared_ptr<MTMerchantSelectorErrorRecovererProtocol>& recoverer) {
  UserInfo info;
  info.localizedDescription = KVLocalizedString("error_request_fail_retry_title");
  info.localizedFailureReason = KVLocalizedString("error_request_fail_retry_message");
  info.cancelButtonTitle = KVLocalizedString("general_general_dismiss");
  info.onCancelled = cancelBlock(recoverer);
  std::weak_ptr<MTMerchantSelectorErrorRecovererProtocol> weak = recoverer;
  auto attempter = MTRecoveryAttempter::attempterWithBlock([weak](const MTAbstractError&, long, bool& didRecover) {
    auto target = weak.lock();
    // With the recoverer gone nothing is requested and didRecover keeps the value it came with.
    if (!target) return;
    target->eventRequestMerchants();
    // Set once the new request has been started, whatever its outcome; a second failure reaches
    // the user as a new error from the presenter.
    didRecover = true;
  });
  return errorWithCode(kMerchantSelectorErrorCode, std::move(error),
                       std::vector<std::string>{KVLocalizedString("error_request_fail_retry_action")}, attempter,
                       std::move(info));
}

MTMerchantSelectorError MTMerchantSelectorError::noMerchantsError(
    std::shared_ptr<const foundation::DomainError> error,
    const std::shared_ptr<MTMerchantSelectorErrorRecovererProtocol>& recoverer) {
  UserInfo info;
  info.localizedDescription = KVLocalizedString("error_no_merchants");
  info.localizedFailureReason = KVLocalizedString("general_please_contact_support");
  info.cancelButtonTitle = KVLocalizedString("general_general_dismiss");
  // Both buttons carry the same text, as there is nothing to choose between without a retry.
  info.dismissButtonTitle = info.cancelButtonTitle;
  info.onCancelled = cancelBlock(recoverer);
  // No recovery options and no attempter: asking again is not offered for a user without
  // merchants.
  return errorWithCode(kNoMerchantsErrorCode, std::move(error), std::nullopt, nullptr, std::move(info));
}
