/*
 * Wraps a cause, which may be null, in a DealDetailError whose description and failure reason are
 * the same localized general text.
 */
#include "Source/deals/DealDetail/DealDetailError.h"

#include "Source/shell/KVLocalizationManager.h"

DealDetailError DealDetailError::dealDetailErrorWithError(std::shared_ptr<const foundation::DomainError> error) {
  UserInfo info;
  info.localizedDescription = KVLocalizedString("general_error_general_error");
  info.localizedFailureReason = info.localizedDescription;
  return errorWithCode(detailError, std::move(error), std::nullopt, nullptr, std::move(info));
}
