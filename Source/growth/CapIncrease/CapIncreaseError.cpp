#include "Source/growth/CapIncrease/CapIncreaseError.h"

#include "Source/shell/KVLocalizationManager.h"

namespace {
CapIncreaseError makeError(long code) {
  MTAbstractError::UserInfo info;
  info.localizedDescription = KVLocalizedString("general_error_general_error");
  info.localizedFailureReason = KVLocalizedString("general_error_general_error");
  return CapIncreaseError::errorWithCode(code, nullptr, std::nullopt, nullptr, info);
}
}  // namespace

CapIncreaseError CapIncreaseError::capIncreaseError() { return makeError(capDONotFoundError); }

CapIncreaseError CapIncreaseError::capIncreaseFetchDealError() { return makeError(fetchDealError); }

bool CapIncreaseError::isCapIncreaseError(const foundation::DomainError& error) {
  return error.domain() == defaultDomain();
}
