#include "Source/vouchers/Detail/VoucherDetailError.h"

#include "Source/shell/KVLocalizationManager.h"

VoucherDetailError VoucherDetailError::voucherDetailGenericErrorWithError(
    std::shared_ptr<const foundation::DomainError> error) {
  UserInfo info;
  info.localizedDescription =
      KVLocalizationManager::sharedInstance().localizedStringForKey("general_error_general_error", "");
  return errorWithCode(static_cast<long>(VoucherDetailErrorCode::genericError), std::move(error), std::nullopt, nullptr,
                       info);
}
