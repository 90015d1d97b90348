/*
 * Shows why a voucher was refused and lets the merchant leave by one button. viewDidLoad() puts up
 * a general refusal, and fillData() replaces its texts with those of the used, refunded or expired
 * state read from the voucher.
 */
#include "Source/redemption/Classic/KVValidatedInvalidViewController.h"

#include "Source/backend/model/KVVoucher.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

// "<text> <date>", or nothing without the date.
std::string withDate(const char* key, const std::optional<store::Date>& date) {
  // Without a date the whole line is dropped, so the subtitle never ends in a text that lacks its
  // date.
  if (!date) return "";
  return KVLocalizedString(key) + " " + NSDateAddon::localeDateString(*date);
}

}  // namespace

void KVValidatedInvalidViewController::viewDidLoad() {
  KVValidatedViewController::viewDidLoad();
  statusImageView()->setImage(ui::Image::named("ic-close"));
  statusTitleLabel()->setText(KVLocalizedString("general_error_general_error_invalid_voucher"));
}

void KVValidatedInvalidViewController::localize() {
  primaryButton()->setTitle(KVLocalizedString("general_general_ok"));
  setTitle(KVLocalizedString("redemption_navigation_invalid"));
}

void KVValidatedInvalidViewController::customize() {
  KVValidatedViewController::customize();
  // Nothing to type here: Return is "OK", as a desktop dialog's default button.
  primaryButton()->setKeyEquivalent(ui::Key::Return);
  // Must follow the base customize(), which paints the title medium grey and would otherwise undo
  // the red.
  statusTitleLabel()->setTextColor(UIColorMerchant::MTRedColor());
}

void KVValidatedInvalidViewController::fillData() {
  auto voucher = this->voucher();
  if (!voucher) return;
  // The first state that holds wins: a voucher both used and past its date reads as used, with its
  // usage date. When none holds, the texts are left as they were.
  if (voucher->isRedeemed()) {
    statusTitleLabel()->setText(KVLocalizedString("redemption_used_kolvane_title"));
    statusSubtitleLabel()->setText(withDate("redemption_used_kolvane_message", voucher->usageDate()));
  } else if (voucher->isPaymentError()) {
    statusTitleLabel()->setText(KVLocalizedString("dashboard_dashboard_transactions_refunded_item"));
    statusSubtitleLabel()->setText(voucher->errorMessage().value_or(""));
  } else if (voucher->isExpired()) {
    statusTitleLabel()->setText(KVLocalizedString("redemption_expired_kolvane_title"));
    statusSubtitleLabel()->setText(withDate("redemption_expired_kolvane_message", voucher->expirationDate()));
  }
}

void KVValidatedInvalidViewController::okAction() {
  if (!isSafePushPop()) return;
  if (auto navigation = navigationController()) navigation->popViewController(true);
}
