/*
 * Derives a voucher's state from three sources: the status text, the stored flags and the
 * expiration date. The predicates differ in which of these they read, so two of them can disagree
 * about one voucher. Error code and message come from one ordered table, while voucherStatus()
 * goes by flags alone. Prices, and a currency or expiration date the voucher lacks, come from its
 * option. The demo factory persists a voucher, links the demo option, sets the state for the
 * code's position and then saves.
 */
#include "Source/backend/model/KVVoucher.h"

#include <algorithm>

#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVStatusText.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Date.h"

// The order is part of the contract: voucherWithDemoCode() turns the position into the demo number
// its switch uses.
const std::array<std::string, 6>& KVVoucher::demoCodes() {
  static const std::array<std::string, 6> codes = {"900000000017", "900000000024", "900000000031",
                                                   "900000000048", "900000000055", "900000000062"};
  return codes;
}

bool KVVoucher::statusEqualTo(std::string_view text) const {
  return KVStatusText::equalIgnoringCase(status(), text);
}

bool KVVoucher::isRedeemable() const { return redeemableValue() || statusEqualTo("REDEEMABLE"); }

bool KVVoucher::isRedeemed() const {
  return statusEqualTo("ALREADY_REDEEMED") || statusEqualTo("redeemed");
}

// Reads the status only; unlike isRedeemable(), it ignores the redeemable flag.
bool KVVoucher::isUnRedeemed() const { return statusEqualTo("REDEEMABLE") || statusEqualTo("redeemable"); }

bool KVVoucher::isNotExist() const { return statusEqualTo("CODE_DOES_NOT_EXIST"); }

bool KVVoucher::isDuplicated() const { return statusEqualTo("DUPLICATE_CODE"); }

bool KVVoucher::isPaymentError() const {
  return unfulfilledValue() || statusEqualTo("PAYMENT_REFUSED") || statusEqualTo("PAYMENT_EXPIRED") ||
         statusEqualTo("WAITING_FOR_PAYMENT") || statusEqualTo("PAYMENT_REFUNDED");
}

bool KVVoucher::isRefunded() const { return refundedValue() || statusEqualTo("refunded"); }

bool KVVoucher::isCancelled() const { return paymentCancelledValue() || statusEqualTo("cancelled"); }

bool KVVoucher::isExpired() const {
  if (statusEqualTo("EXPIRED")) return true;
  // Dates count for voucher type 0 only; other types expire by status alone.
  if (voucherTypeValue() != 0) return false;
  std::optional<store::Date> expiry = expirationDate();
  // The voucher's own date wins over the option's. With neither, the voucher is not expired.
  if (!expiry) {
    if (auto voucherOption = option()) expiry = voucherOption->expirationDate();
  }
  return expiry && *expiry < foundation::Date::now();
}

bool KVVoucher::isExpiredButRedeemable() const {
  return voucherTypeValue() == 0 && redeemableValue() && isExpired();
}

bool KVVoucher::isValidStatusAfterValidation() const {
  // "EXPIRED" is compared directly, so a voucher merely past its date does not pass on that
  // ground.
  return isRedeemed() || isUnRedeemed() || statusEqualTo("EXPIRED") || isPaymentError();
}

bool KVVoucher::isValidStatusAfterRedemption() const {
  return statusEqualTo("SUCCESSFULLY_REDEEMED") || statusEqualTo("redeemed");
}

namespace {

// A null messageKey means there is no message.
struct ErrorRow {
  int code;
  const char* messageKey;
};

// The first row that holds decides; a voucher that none fits has code 0 and no message.
ErrorRow errorRow(const KVVoucher& voucher) {
  const char* payment = "general_error_general_error_voucher_payment";
  // Code 0 is shared with the fallback row, so only the message tells an already redeemed voucher
  // from one without an error.
  if (voucher.isRedeemed()) return {0, "general_error_general_error_already_redeemed"};
  if (voucher.isNotExist()) return {1, "general_error_general_error_code_does_not_exist"};
  if (voucher.statusEqualTo("DUPLICATE_CODE")) return {2, "general_error_general_error_duplicated_code"};
  if (voucher.statusEqualTo("PAYMENT_REFUSED")) return {3, payment};
  if (voucher.statusEqualTo("PAYMENT_EXPIRED")) return {4, payment};
  if (voucher.statusEqualTo("WAITING_FOR_PAYMENT")) return {5, payment};
  // The unfulfilled flag is tested before the later rows: with status "EXPIRED" it gives code 6,
  // not 8.
  if (voucher.statusEqualTo("PAYMENT_REFUNDED") || voucher.unfulfilledValue()) return {6, payment};
  if (voucher.statusEqualTo("SUSPENDED")) return {7, "general_error_general_error_voucher_suspended"};
  if (voucher.statusEqualTo("EXPIRED")) return {8, "general_error_general_error_voucher_expired"};
  if (voucher.isRefunded()) return {9, "general_error_general_error_voucher_refunded"};
  if (voucher.isCancelled()) return {10, "general_error_general_error_voucher_cancelled"};
  return {0, nullptr};
}

}  // namespace

int KVVoucher::errorCode() const { return errorRow(*this).code; }

std::optional<std::string> KVVoucher::errorMessage() const {
  const ErrorRow row = errorRow(*this);
  if (!row.messageKey) return std::nullopt;
  return KVLocalizedString(row.messageKey);
}

// Same code and message as the table's row 1, for use when there is no voucher to ask.
KVError KVVoucher::doesNotExistsError() {
  return KVError::errorWithCode(1, KVLocalizedString("general_error_general_error_code_does_not_exist"));
}

// The order ranks the flags: a voucher both refunded and redeemable is Refunded. Status text and
// dates play no part.
VoucherStatus KVVoucher::voucherStatus() const {
  if (redeemedVoucherValue()) return VoucherStatus::Redeemed;
  if (refundedValue()) return VoucherStatus::Refunded;
  if (unfulfilledValue() || paymentCancelledValue()) return VoucherStatus::Cancelled;
  if (retainsValueValue()) return VoucherStatus::ExpiredValueRetained;
  if (redeemableValue()) return VoucherStatus::Redeemable;
  return VoucherStatus::None;
}

std::int64_t KVVoucher::currentPrice() const {
  auto voucherOption = option();
  return voucherOption ? voucherOption->priceAmountValue() : 0;
}

std::int64_t KVVoucher::currentDiscount() const {
  auto voucherOption = option();
  if (!voucherOption) return 0;
  // With type 0, demo code 5 is expired and retains value, so it yields the option's price, 2500;
  // demo code 6 does not retain value and yields 5000.
  return isExpired() && retainsValueValue() ? voucherOption->priceAmountValue()
                                            : voucherOption->valueAmountValue();
}

std::optional<std::string> KVVoucher::currency() const {
  if (auto stored = _KVVoucher::currency()) return stored;
  auto voucherOption = option();
  return voucherOption ? voucherOption->currencyCode() : std::nullopt;
}

std::shared_ptr<KVVoucher> KVVoucher::voucherWithDemoCode(const std::optional<std::string>& code,
                                                          std::int64_t type) {
  if (!code) return nullptr;
  const auto& codes = demoCodes();
  const auto found = std::find(codes.begin(), codes.end(), *code);
  if (found == codes.end()) return nullptr;
  // Positions start at 0, so "900000000031" at position 2 is demo number 3.
  const int demoNumber = static_cast<int>(found - codes.begin()) + 1;

  store::Dictionary values{
      {KVVoucherAttributes::voucherType(), type},
      {KVVoucherAttributes::identifier(), *code},
      {KVVoucherAttributes::mainCode(), *code},
  };
  // Policy 0 clears every attribute the dictionary lacks, wiping what an earlier use of the code
  // left. The setters below must therefore run after it.
  auto voucher = persistManagedObjectWithDictionary(store::Value(std::move(values)), false, 0);
  if (!voucher) return nullptr;
  voucher->setDemoVoucherValue(true);
  voucher->setOption(KVOption::optionForDemoCode());

  const foundation::Date now = foundation::Date::now();
  const bool us = type == 0;
  switch (demoNumber) {
    case 1:
      voucher->setStatus("REDEEMABLE");
      voucher->setExpirationDate(now.addingTimeInterval(6000));
      break;
    case 2:
      voucher->setStatus("ALREADY_REDEEMED");
      voucher->setAmountSpentValue(6295);
      voucher->setUsageDate(now);
      voucher->setUpdateDate(now);
      voucher->setExpirationDate(now.addingTimeInterval(-6000));
      break;
    case 3:
      voucher->setStatus("EXPIRED");
      if (us) voucher->setRedeemableValue(false);
      voucher->setExpirationDate(now.addingTimeInterval(-6000));
      break;
    case 4:
      // No expiration date is set, so for type 0 isExpired() falls back to the demo option's, 600
      // s ahead.
      voucher->setStatus("PAYMENT_REFUNDED");
      break;
    case 5:
    case 6:
      if (us) {
        // Redeemable by status and flag but dated 6000 s ago, which makes isExpiredButRedeemable()
        // true.
        voucher->setStatus("REDEEMABLE");
        voucher->setRedeemableValue(true);
      } else {
        voucher->setStatus("EXPIRED");
      }
      voucher->setExpirationDate(now.addingTimeInterval(-6000));
      // The one difference between demo codes 5 and 6, and only for type 0.
      voucher->setRetainsValueValue(demoNumber == 5 && us);
      break;
  }
  // The persists above were made without saving; this one save covers the voucher, its option and
  // the deal.
  persistContext();
  return voucher;
}
