#include "Source/vouchers/Common/VoucherStatusText.h"

#include "Source/backend/model/KVVoucher.h"
#include "Source/shell/KVLocalizationManager.h"

std::optional<VoucherStatusText> VoucherStatusText::fromStoredStatus(const KVVoucher& voucher) {
  auto named = [](const char* key, std::optional<foundation::Date> date) {
    return std::optional<VoucherStatusText>(VoucherStatusText{KVLocalizedString(key), date});
  };
  // The flags leave out a voucher that ended without being used (expired with nothing kept,
  // suspended) and one whose flags a redemption answer has not rewritten: its status still says.
  if (voucher.isRedeemed()) return named("voucher_search_redeemed", voucher.usageDate());
  if (voucher.statusEqualTo("refunded") || voucher.statusEqualTo("PAYMENT_REFUNDED")) {
    return named("voucher_search_refunded", voucher.refundDate());
  }
  if (voucher.statusEqualTo("cancelled") || voucher.isPaymentError()) {
    return named("voucher_search_canceled", voucher.cancelDate());
  }
  if (voucher.statusEqualTo("suspended")) return named("voucher_search_suspended", std::nullopt);
  if (voucher.isExpired()) return named("voucher_search_expired", voucher.expirationDate());
  return std::nullopt;
}
