/*
 * Wraps a failed page load in an error with localized texts and a retry action, which calls the
 * picker's presenter back to request the deals again.
 */
#include "Source/deals/DealList/DealListError.h"

#include "Source/shell/KVLocalizationManager.h"

DealListError DealListError::dealListingError(std::shared_ptr<const foundation::DomainError> error,
                                              const std::shared_ptr<DealListErrorRecovererProtocol>& recoverer) {
  UserInfo info;
  info.localizedDescription = KVLocalizedString("error_request_fail_retry_title");
  info.localizedFailureReason = KVLocalizedString("error_request_fail_retry_message");
  info.cancelButtonTitle = KVLocalizedString("general_general_dismiss");
  // The recoverer is the picker's presenter, which its screen keeps: held weakly here.
  std::weak_ptr<DealListErrorRecovererProtocol> weak = recoverer;
  auto attempter = MTRecoveryAttempter::attempterWithBlock([weak](const MTAbstractError&, long, bool& didRecover) {
    auto target = weak.lock();
    // If the picker has closed meanwhile, nothing is requested and didRecover keeps the value the
    // caller gave it.
    if (!target) return;
    target->eventRequestDeals();
    didRecover = true;
  });
  // The underlying error is moved in, so it must not be used after this.
  return errorWithCode(listingError, std::move(error),
                       std::vector<std::string>{KVLocalizedString("error_request_fail_retry_action")}, attempter,
                       std::move(info));
}
