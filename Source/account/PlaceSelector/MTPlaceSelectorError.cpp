/*
 * Builds the error the place selector shows when its places can't be loaded, with localized texts,
 * a cancel action and one retry option. Both actions lead back to the recoverer and do nothing
 * once it is gone.
 */
#include "Source/account/PlaceSelector/MTPlaceSelectorError.h"

#include "Source/account/PlaceSelector/MTPlaceSelectorErrorRecovererProtocol.h"
#include "Source/shell/KVLocalizationManager.h"

MTPlaceSelectorError MTPlaceSelectorError::placeSelectorError(
    std::shared_ptr<const foundation::DomainError> error,
    const std::shared_ptr<MTPlaceSelectorErrorRecovererProtocol>& recoverer) {
  // The recoverer is the selector's presenter, which its screen keeps: the error holds it weakly.
  std::weak_ptr<MTPlaceSelectorErrorRecovererProtocol> weak = recoverer;
  UserInfo info;
  info.localizedDescription = KVLocalizedString("error_request_fail_retry_title");
  info.localizedFailureReason = KVLocalizedString("error_request_fail_retry_message");
  info.cancelButtonTitle = KVLocalizedString("general_general_dismiss");
  info.onCancelled = [weak](const MTAbstractError& cancelled) {
    if (auto target = weak.lock()) target->eventCancelPlaceSelection(cancelled);
  };
  // didRecover says that a reload was started, not that it succeeded: the reload reports its own
  // outcome later through eventRequestPlaces. With the recoverer gone, the flag is left as the
  // caller set it.
  auto attempter = MTRecoveryAttempter::attempterWithBlock([weak](const MTAbstractError&, long, bool& didRecover) {
    auto target = weak.lock();
    if (!target) return;
    target->eventRequestPlaces();
    didRecover = true;
  });
  return errorWithCode(kPlaceSelectorErrorCode, std::move(error),
                       std::vector<std::string>{KVLocalizedString("error_request_fail_retry_action")}, attempter,
                       std::move(info));
}
