/*
 * Wraps lower-level failures in the error type that the voucher detail shows. Every path uses the
 * same code, so callers cannot tell the cases apart by it; the difference lies in the wrapped
 * error and the description.
 */
#include "Source/vouchers/Detail/VoucherDetailError.h"

#include "Source/backend/KVRequestOutcome.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/shell/KVLocalizationManager.h"

VoucherDetailError VoucherDetailError::voucherDetailGenericErrorWithError(
    std::shared_ptr<const foundation::DomainError> error) {
  UserInfo info;
  info.localizedDescription =
      KVLocalizationManager::sharedInstance().localizedStringForKey("general_error_general_error", "");
  return errorWithCode(static_cast<long>(VoucherDetailErrorCode::genericError), std::move(error), std::nullopt, nullptr,
                       info);
}

VoucherDetailError VoucherDetailError::voucherDetailUpdateErrorWithError(
    std::shared_ptr<const foundation::DomainError> error) {
  // Not saved, or changed meanwhile on another device, by the back end's record: its own words, as
  // on every screen that edits the totals.
  if (error && error->domain() == KVError::errorDomain() &&
      (error->code() == KVVoucherAPIClient::kBillNotSavedErrorCode ||
       error->code() == KVVoucherAPIClient::kBillChangedMeanwhileErrorCode)) {
    // Returns before the generic text is applied, so the description set for other failures does
    // not cover the client's message.
    return errorWithCode(static_cast<long>(VoucherDetailErrorCode::genericError), std::move(error));
  }
  // No error, or one not classed as an unknown outcome, leaves this empty and falls back to the
  // generic error.
  const auto unknown = error ? KVRequestOutcomes::unknownOutcomeError(*error) : std::nullopt;
  if (!unknown) return voucherDetailGenericErrorWithError(std::move(error));
  return errorWithCode(static_cast<long>(VoucherDetailErrorCode::genericError), unknown->shared());
}
