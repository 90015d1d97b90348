/*
 * Builds the error shown when a merchant cannot be set up, with localised texts and code 449. The
 * caller's error is passed along as it is and may be null, as when no identifier came back without
 * an error.
 */
#include "Source/account/Setup/MTSetupError.h"

#include "Source/shell/KVLocalizationManager.h"

MTSetupError MTSetupError::setupMerchantError(std::shared_ptr<const foundation::DomainError> error) {
  auto& l = KVLocalizationManager::sharedInstance();
  UserInfo info;
  info.localizedDescription = l.localizedStringForKey("error_request_fail_retry_title");
  info.localizedFailureReason = l.localizedStringForKey("error_check_internet_message");
  info.cancelButtonTitle = l.localizedStringForKey("general_general_dismiss");
  info.dismissButtonTitle = info.cancelButtonTitle;
  return errorWithCode(449, std::move(error), std::nullopt, nullptr, info);
}
