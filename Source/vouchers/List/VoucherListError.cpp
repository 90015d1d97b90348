/*
 * Builds the voucher list's two errors with localized texts, one that can request the failed page
 * again through the recoverer and one that only informs the user.
 */
#include "Source/vouchers/List/VoucherListError.h"

#include "Source/shell/KVLocalizationManager.h"

VoucherListError VoucherListError::voucherListingError(
    std::shared_ptr<const foundation::DomainError> error,
    const std::shared_ptr<VoucherListErrorRecovererProtocol>& recoverer) {
  std::weak_ptr<VoucherListErrorRecovererProtocol> weak = recoverer;
  auto attempter = MTRecoveryAttempter::attempterWithBlock([weak](const MTAbstractError&, long, bool& didRecover) {
    // The lock is taken when the user picks the action, not when the error is built; didRecover
    // turns false if the recoverer has gone by then.
    auto target = weak.lock();
    if (target) target->eventRequestVouchers();
    didRecover = target != nullptr;
  });
  UserInfo info;
  info.localizedDescription = KVLocalizedString("error_request_fail_retry_title");
  info.localizedFailureReason = KVLocalizedString("error_request_fail_retry_message");
  info.cancelButtonTitle = KVLocalizedString("general_general_dismiss");
  return errorWithCode(static_cast<long>(VoucherListErrorCode::listingError), std::move(error),
                       std::vector<std::string>{KVLocalizedString("error_request_fail_retry_action")}, attempter, info);
}

VoucherListError VoucherListError::voucherCodeFormatError(std::shared_ptr<const foundation::DomainError> error) {
  UserInfo info;
  info.localizedDescription = KVLocalizedString("voucher_voucher_error_short");
  info.localizedFailureReason = KVLocalizedString("redemption_history_more_characters");
  // No options and no attempter: the same code would be rejected again, so there is nothing to
  // retry.
  return errorWithCode(static_cast<long>(VoucherListErrorCode::voucherCodeFormatError), std::move(error), std::nullopt, nullptr, info);
}
