/*
 * Builds the filter's generic error, using one localised text as both description and failure
 * reason, so the two cannot differ.
 */
#include "Source/vouchers/Filter/FilterOptionsError.h"

#include "Source/shell/KVLocalizationManager.h"

FilterOptionsError FilterOptionsError::filterOptionsGenericError() {
  const std::string text = KVLocalizationManager::sharedInstance().localizedStringForKey("general_error_general_error", "");
  UserInfo info;
  info.localizedDescription = text;
  info.localizedFailureReason = text;
  return errorWithCode(static_cast<long>(FilterOptionsErrorCode::genericError), nullptr, std::nullopt, nullptr, info);
}
