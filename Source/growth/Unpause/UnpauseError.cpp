/*
 * Builds the module's errors in two shapes. Most factories go through plain(), which gives a
 * general message and no way to recover; the two for a failed un-pause go through retryError(),
 * which adds a retry option and an attempter that asks the recoverer to send the request again.
 * Both of those carry the code unpauseFailed, so their texts tell them apart and the code does
 * not.
 */
#include "Source/growth/Unpause/UnpauseError.h"

#include "Source/growth/Unpause/UnpauseProtocols.h"
#include "Source/shell/KVLocalizationManager.h"

namespace {
// The message is the same whatever the code, so a caller that needs to know the reason has to read
// the code or the underlying error.
UnpauseError plain(long code, UnpauseError::Underlying error) {
  MTAbstractError::UserInfo info;
  info.localizedDescription = KVLocalizedString("general_error_general_error");
  // No option titles and no attempter are passed, which leaves these errors without a retry.
  return UnpauseError::errorWithCode(code, std::move(error), std::nullopt, nullptr, info);
}
}  // namespace

std::optional<UnpauseError::Code> UnpauseError::codeFromRawValue(long raw) {
  // The codes run from 0 to 8 without a gap, so a range check is enough: 8 gives
  // unpausableCriteriaNotMet, -1 and 9 give no value. A code added after the last one has to move
  // the upper bound.
  if (raw < genericError || raw > unpausableCriteriaNotMet) return std::nullopt;
  return static_cast<Code>(raw);
}

UnpauseError UnpauseError::unpauseGenericErrorWithError(Underlying error) { return plain(genericError, std::move(error)); }

UnpauseError UnpauseError::unpauseFailedErrorWithError(Underlying error, const std::string& dealUUID,
                                                       const std::shared_ptr<UnpauseErrorRecovererProtocol>& recoverer) {
  // An un-pause that may have reached the back end is never told as failed.
  auto info = MTAbstractError::actionRetryTexts(error);
  // The error is moved here, after the texts were made from it. Making them inside this call would
  // be wrong, as the order in which arguments are evaluated is not fixed.
  return retryError(unpauseFailed, std::move(info), std::move(error), dealUUID, recoverer);
}

UnpauseError UnpauseError::unpauseNotDoneErrorWithError(Underlying error, const std::string& dealUUID,
                                                        const std::shared_ptr<UnpauseErrorRecovererProtocol>& recoverer) {
  // These texts do not depend on the error, so they can be made in the same call that moves it.
  return retryError(unpauseFailed, MTAbstractError::retryTexts(true), std::move(error), dealUUID, recoverer);
}

UnpauseError UnpauseError::retryError(long code, MTAbstractError::UserInfo info, Underlying error,
                                      const std::string& dealUUID,
                                      const std::shared_ptr<UnpauseErrorRecovererProtocol>& recoverer) {
  info.cancelButtonTitle = KVLocalizedString("general_general_dismiss");
  // The block holds the recoverer strongly and has its own copy of the UUID, so a retry still
  // works after the caller's variables are gone.
  auto attempter = MTRecoveryAttempter::attempterWithBlock(
      [recoverer, dealUUID](const MTAbstractError&, long, bool& didRecover) {
        // Without a recoverer didRecover keeps the value the caller gave it.
        if (!recoverer) return;
        // didRecover then says that the retry was started, not that the un-pause succeeded; the
        // outcome reaches the recoverer as a new answer.
        recoverer->eventRequestUnpauseWithDealUUID(dealUUID);
        didRecover = true;
      });
  // There is a single option, which is why the block above ignores the option index.
  return errorWithCode(code, std::move(error),
                       std::vector<std::string>{KVLocalizedString("error_request_fail_retry_action")}, attempter, info);
}

UnpauseError UnpauseError::requestDealsErrorWithError(Underlying error) {
  return plain(requestDealsFailed, std::move(error));
}
UnpauseError UnpauseError::requestUnpausableErrorWithError(Underlying error) {
  return plain(requestUnpausableFailed, std::move(error));
}
UnpauseError UnpauseError::requestReviewsErrorWithError(Underlying error) {
  return plain(requestReviewsFailed, std::move(error));
}
// The presenter acknowledges the offer's message when it receives this code.
UnpauseError UnpauseError::unpausableCriteriaNotMetWithError(Underlying error) {
  return plain(unpausableCriteriaNotMet, std::move(error));
}
UnpauseError UnpauseError::noResultsErrorWithError(Underlying error) { return plain(noResults, std::move(error)); }
UnpauseError UnpauseError::acknowledgeErrorWithError(Underlying error) {
  return plain(acknowledgeFailed, std::move(error));
}
UnpauseError UnpauseError::invalidParamsErrorWithError(Underlying error) {
  return plain(invalidParams, std::move(error));
}
