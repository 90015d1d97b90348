/*
 * Maps a voucher's state to the text, colours and kind its screens show, through one chain of
 * checks in which the first match wins.
 */
#include "Source/redemption/Classic/KVVoucherStatusText.h"

#include "Source/backend/model/KVVoucher.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/UIColorMerchant.h"

KVVoucherStatusText KVVoucherStatusText::forVoucher(const KVVoucher& voucher) {
  KVVoucherStatusText text;
  // A voucher with a payment error that has also expired reads as refunded, because this check
  // comes first; once redeemed, it falls through to used.
  if (voucher.isPaymentError() && !voucher.isRedeemed()) {
    text.kind = Kind::Refunded;
    text.status = KVLocalizedString("dashboard_dashboard_transactions_refunded_item");
    text.statusColor = UIColorMerchant::MTOrangeColor();
  } else if (voucher.isExpired() && !voucher.isRedeemed()) {
    text.kind = Kind::Expired;
    text.status = KVLocalizedString("voucher_voucher_voucher_expired_short");
    text.statusColor = UIColorMerchant::MTOrangeColor();
  } else if (voucher.isRedeemable() && !voucher.isRedeemed()) {
    text.kind = Kind::Valid;
    text.status = KVLocalizedString("voucher_voucher_status_valid");
    text.statusColor = UIColorMerchant::MTGreenColor();
  } else {
    text.kind = Kind::Used;
    text.titleKey = "voucher_voucher_status_used";
    text.titleColor = UIColorMerchant::MTRedColor();
    const auto used = voucher.usageDate();
    // Without a usage date the status is empty, yet statusIsDate is still set below.
    text.status = used ? NSDateAddon::localeShortDateTimeString(*used) : std::string();
    text.statusIsDate = true;
  }
  return text;
}
