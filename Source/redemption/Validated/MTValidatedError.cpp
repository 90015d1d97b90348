/*
 * Builds the module's errors for the interactor. Each factory wraps the given domain error, picks
 * a code and sets the button titles and what a press does. A press reaches the recoverer in one of
 * two ways: the cancel block in the user info, or a recovery attempter that sends an edit again.
 * Both hold the recoverer weakly, so a press after it has gone does nothing. Whether the module
 * ends or stays open depends on whether the factory sets a cancel block and which event that block
 * calls.
 */
#include "Source/redemption/Validated/MTValidatedError.h"

#include <utility>
#include <vector>

#include "Source/redemption/Validated/KVLiteralMapper.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"

namespace {

using Recoverer = std::weak_ptr<MTValidatedErrorRecovererProtocol>;

// Locks the recoverer at the press, not when the error is made, so an error still on screen does
// not keep it alive.
MTAbstractError::OnCancelledBlock cancelling(const Recoverer& weakRecoverer) {
  return [weakRecoverer](const MTAbstractError& error) {
    if (auto recoverer = weakRecoverer.lock()) recoverer->eventCancelRedemption(error);
  };
}

// Gives an alert whose one button runs eventCancelRedemption, which ends the module. An error that
// must leave the screen open needs its own user info without this block, as 515 and 516 have.
MTValidatedError::UserInfo dismissOnly(const Recoverer& weakRecoverer) {
  MTValidatedError::UserInfo info;
  info.dismissButtonTitle = KVLocalizedString("general_general_dismiss");
  info.onCancelled = cancelling(weakRecoverer);
  return info;
}

// Sends the edit again with the amounts it was made with.
std::shared_ptr<MTRecoveryAttempter> editAgain(const Recoverer& weakRecoverer, const std::string& voucherId,
                                               std::int64_t totalAmount, std::int64_t tipAmount) {
  // The identifier and amounts are copied into the block, because it runs long after the factory
  // has returned. It ignores the option index, which is enough while each error using it offers a
  // single recovery option.
  return MTRecoveryAttempter::attempterWithBlock(
      [weakRecoverer, voucherId, totalAmount, tipAmount](const MTAbstractError&, long, bool& didRecover) {
        auto recoverer = weakRecoverer.lock();
        // Leaves didRecover as it was, since nothing was sent.
        if (!recoverer) return;
        recoverer->eventEditRedeemedVoucher(voucherId, totalAmount, tipAmount);
        // Means that the edit was handed over, not that it succeeded: the event returns nothing,
        // and the edit's own result is reported separately.
        didRecover = true;
      });
}

}  // namespace

MTValidatedError MTValidatedError::redemptionErrorWithError(
    const foundation::DomainError& error, const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer) {
  return errorWithCode(kRedemptionErrorCode, error.shared(), std::nullopt, nullptr, dismissOnly(recoverer));
}

MTValidatedError MTValidatedError::redemptionEditVoucherErrorWithError(
    const foundation::DomainError& error, const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer) {
  // Shares code 513 with a failed redemption, so the code alone does not tell which of the two
  // requests failed.
  return errorWithCode(kRedemptionErrorCode, error.shared(), std::nullopt, nullptr, dismissOnly(recoverer));
}

MTValidatedError MTValidatedError::redemptionOutcomeUnknownErrorWithError(const foundation::DomainError& error) {
  UserInfo info;
  // A title without a cancel block: the press calls nothing on the recoverer, so the module stays
  // open. That is also why this factory takes no recoverer.
  info.dismissButtonTitle = KVLocalizedString("general_general_dismiss");
  return errorWithCode(kOutcomeUnknownErrorCode, error.shared(), std::nullopt, nullptr, std::move(info));
}

MTValidatedError MTValidatedError::redemptionNotMadeErrorWithError(const foundation::DomainError& error) {
  UserInfo info;
  info.dismissButtonTitle = KVLocalizedString("general_general_dismiss");
  // Behaves like the unknown outcome above and differs in its code, which lets a receiver tell
  // "not made" (516) from "not known" (515).
  return errorWithCode(kNotRedeemedErrorCode, error.shared(), std::nullopt, nullptr, std::move(info));
}

MTValidatedError MTValidatedError::redemptionUnclearErrorWithError(
    const foundation::DomainError& error, const std::string& voucherId,
    const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer) {
  UserInfo info;
  info.dismissButtonTitle = KVLocalizedString("general_general_ok");
  const Recoverer weakRecoverer = recoverer;
  // The press reports the redemption as seen instead of cancelling, so the voucher's identifier
  // has to travel with the block.
  info.onCancelled = [weakRecoverer, voucherId](const MTAbstractError&) {
    if (auto held = weakRecoverer.lock()) held->eventRedemptionSeen(voucherId);
  };
  return errorWithCode(kUnclearRedemptionErrorCode, error.shared(), std::nullopt, nullptr, std::move(info));
}

MTValidatedError MTValidatedError::redemptionEditNotSavedErrorWithError(
    const foundation::DomainError& error, const std::string& voucherId, std::int64_t totalAmount,
    std::int64_t tipAmount, const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer) {
  return mt_editCheckedError(kNotSavedErrorCode, error, voucherId, totalAmount, tipAmount, recoverer);
}

MTValidatedError MTValidatedError::redemptionEditChangedMeanwhileErrorWithError(
    const foundation::DomainError& error, const std::string& voucherId, std::int64_t totalAmount,
    std::int64_t tipAmount, const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer) {
  return mt_editCheckedError(kChangedMeanwhileErrorCode, error, voucherId, totalAmount, tipAmount, recoverer);
}

MTValidatedError MTValidatedError::mt_editCheckedError(long code, const foundation::DomainError& error,
                                                       const std::string& voucherId, std::int64_t totalAmount,
                                                       std::int64_t tipAmount,
                                                       const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer) {
  // Not saved, or saved over by another device: the merchant may send the same amounts again (the
  // press that sent them was the alert's), knowing what the record holds.
  auto attempter = editAgain(recoverer, voucherId, totalAmount, tipAmount);
  UserInfo info;
  // No cancel block is set, so dismissing leaves the module open, unlike the cancel button of the
  // already redeemed error.
  info.cancelButtonTitle = KVLocalizedString("general_general_dismiss");
  return errorWithCode(code, error.shared(), std::vector<std::string>{KVLocalizedString("error_request_fail_retry_action")},
                       std::move(attempter), std::move(info));
}

MTValidatedError MTValidatedError::redemptionAlreadyRedeemedErrorWithError(
    const foundation::DomainError& error, const std::string& voucherId, std::int64_t totalAmount,
    std::int64_t tipAmount, const std::optional<foundation::Date>& redeemedAt,
    const std::optional<std::string>& sourceType, const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer) {
  // The amounts of the failed attempt, not whatever is typed later.
  auto attempter = editAgain(recoverer, voucherId, totalAmount, tipAmount);
  // Without a redemption date the format receives an empty argument rather than a substitute date.
  const std::optional<std::string> when =
      redeemedAt ? std::optional<std::string>(NSDateAddon::localeDateString(*redeemedAt)) : std::nullopt;
  UserInfo info;
  // Replaces the wrapped error's description. The source type is first mapped to a text key and
  // then localized, so the raw back end value is not what the merchant reads.
  info.localizedDescription = KVLocalizedFormat("voucher_voucher_already_redeemed_with_action",
                                                {when, KVLocalizedString(KVLiteralMapper::sourceTypeForKey(sourceType))});
  info.cancelButtonTitle = KVLocalizedString("general_general_cancel");
  // Cancelling here does end the module, whereas the other errors that offer to send an edit again
  // stay on screen when dismissed.
  info.onCancelled = cancelling(recoverer);
  return errorWithCode(kAlreadyRedeemedErrorCode, error.shared(),
                       std::vector<std::string>{KVLocalizedString("general_continue")}, std::move(attempter),
                       std::move(info));
}
