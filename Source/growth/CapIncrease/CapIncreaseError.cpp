/*
 * Builds the module's errors and recognises them again once they travel as plain domain errors. An
 * error about a held cap carries the number twice: formatted into its line for the merchant, and
 * as "cap" in the user info, where heldCapOf finds it again. The key and the integer type
 * therefore have to match on both sides.
 */
#include "Source/growth/CapIncrease/CapIncreaseError.h"

#include "Source/shell/KVLocalizationManager.h"

namespace {
CapIncreaseError makeError(long code) {
  MTAbstractError::UserInfo info;
  info.localizedDescription = KVLocalizedString("general_error_general_error");
  info.localizedFailureReason = KVLocalizedString("general_error_general_error");
  return CapIncreaseError::errorWithCode(code, nullptr, std::nullopt, nullptr, info);
}

// A cap the record holds, told with its title and its line.
CapIncreaseError heldCapError(long code, const char* title, const char* line, std::int64_t heldCap) {
  MTAbstractError::UserInfo info;
  info.localizedDescription = KVLocalizedString(title);
  info.localizedFailureReason = KVLocalizedFormat(line, {heldCap});
  info.values = foundation::Json{{"cap", heldCap}};
  return CapIncreaseError::errorWithCode(code, nullptr, std::nullopt, nullptr, info);
}
}  // namespace

CapIncreaseError CapIncreaseError::capIncreaseError() { return makeError(capDONotFoundError); }

CapIncreaseError CapIncreaseError::capIncreaseFetchDealError() { return makeError(fetchDealError); }

CapIncreaseError CapIncreaseError::capChangedElsewhereError(std::int64_t heldCap) {
  return heldCapError(capChangedElsewhere, "dealcap_update_changed", "dealcap_option_changed", heldCap);
}

CapIncreaseError CapIncreaseError::capSetByEarlierUpdateError(std::int64_t heldCap) {
  return heldCapError(capSetByEarlierUpdate, "dealcap_update_earlier", "dealcap_option_earlier", heldCap);
}

std::optional<std::int64_t> CapIncreaseError::heldCapOf(const foundation::DomainError& error) {
  // The codes are small numbers that another domain may use too, so a code counts only together
  // with this domain.
  if (error.domain() != defaultDomain() || (error.code() != capChangedElsewhere && error.code() != capSetByEarlierUpdate)) {
    return std::nullopt;
  }
  const auto& values = error.userInfo();
  // The tests stop at the first that fails, so the value is looked up only in an object that has
  // it, and get below meets only an integer.
  if (!values.is_object() || !values.contains("cap") || !values["cap"].is_number_integer()) return std::nullopt;
  return values["cap"].get<std::int64_t>();
}

bool CapIncreaseError::isCapIncreaseError(const foundation::DomainError& error) {
  return error.domain() == defaultDomain();
}
