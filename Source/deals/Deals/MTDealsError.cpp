/*
 * Turns a failed request into a module error with a general message and, where possible, a retry
 * option. The two factories differ only in their code and share one template, which sets the
 * option's text and the block behind it together or not at all. The block owns a copy of the
 * invocation but holds the recoverer weakly, so the error can outlive the screen it came from.
 */
#include "Source/deals/Deals/MTDealsError.h"

#include "Source/shell/KVLocalizationManager.h"

namespace {

// The retry is offered only when there is a call to repeat and a recoverer that repeats calls.
template <class E>
E makeError(long code, std::shared_ptr<const foundation::DomainError> error,
            const std::shared_ptr<MTErrorRecovererProtocol>& recoverer, MTInvocation invocation) {
  MTAbstractError::UserInfo info;
  info.localizedDescription = KVLocalizedString("error_request_fail_retry_title");
  std::optional<std::vector<std::string>> options;
  std::shared_ptr<MTRecoveryAttempter> attempter;
  // A null recoverer, or one without the retry protocol, gives null here, and the error then has
  // neither options nor an attempter.
  auto retrying = std::dynamic_pointer_cast<MTRetryRecovererProtocol>(recoverer);
  if (invocation && retrying) {
    // The recoverer is the module's presenter: the error must not keep it alive.
    std::weak_ptr<MTRetryRecovererProtocol> weak = retrying;
    attempter = MTRecoveryAttempter::attempterWithBlock(
        [weak, invocation](const MTAbstractError&, long, bool& didRecover) {
          auto target = weak.lock();
          // This is false once the recoverer is gone; otherwise it takes the result of the
          // repeated call.
          didRecover = target && target->eventRetry(invocation);
        });
    options = std::vector<std::string>{KVLocalizedString("error_request_fail_retry_action")};
  }
  return E::errorWithCode(code, std::move(error), std::move(options), std::move(attempter), std::move(info));
}

}  // namespace

MTDealsError MTDealsError::dealsListingErrorWithError(std::shared_ptr<const foundation::DomainError> error,
                                                      const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
                                                      MTInvocation invocation) {
  return makeError<MTDealsError>(kListingErrorCode, std::move(error), recoverer, std::move(invocation));
}

MTDealsError MTDealsError::dealsAnalyticsErrorWithError(std::shared_ptr<const foundation::DomainError> error,
                                                        const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
                                                        MTInvocation invocation) {
  return makeError<MTDealsError>(kAnalyticsErrorCode, std::move(error), recoverer, std::move(invocation));
}
