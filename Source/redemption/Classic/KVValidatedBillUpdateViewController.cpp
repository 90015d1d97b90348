/*
 * Shows a redeemed voucher and lets the merchant add the bill and tip to it. fillData picks the
 * wording from record_, typedAmounts holds the figures being entered, and redeemAction either
 * returns to the container when there is nothing to send or has kv_updateVoucher send them. The
 * action-sent flag is set on both ways, so a second press does nothing; a failed update clears it,
 * while a successful one goes on to the flash screen with it still set.
 */
#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Classic/KVFlashModalViewController.h"
#include "Source/redemption/Classic/KVRedemptionContainerViewController.h"
#include "Source/redemption/Classic/KVRedemptionErrorAlert.h"
#include "Source/redemption/Validated/KVLiteralMapper.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void KVValidatedBillUpdateViewController::viewWillAppear(bool animated) {
  UIBarButtonItemRedemption::makeStatusBarBlack();
  KVValidatedBillViewController::viewWillAppear(animated);
}

void KVValidatedBillUpdateViewController::localize() { primaryButton()->setTitle(KVLocalizedString("redemption_done")); }

// Without a voucher nothing is filled in. The plain case at the end sets no image, so the status
// image stays as it was, and a missing option or title gives an empty subtitle.
void KVValidatedBillUpdateViewController::fillData() {
  auto voucher = this->voucher();
  if (!voucher) return;
  if (record_ == Record::kRedeemedBefore) {
    Tracking::GASendEventWithCategory("REDEMPTION", "SHOW_409_WARNING");
    statusTitleLabel()->setText(kv_alreadyRedeemedMessage());
    statusImageView()->setImage(ui::Image::named("icon-info-b"));
  } else if (record_ == Record::kUnclear) {
    statusTitleLabel()->setText(KVLocalizedString("redemption_record_unclear_title"));
    statusImageView()->setImage(ui::Image::named("icon-info-b"));
  } else {
    statusTitleLabel()->setText(KVLocalizedString("redemption_redeemed_kolvane_title"));
  }
  auto option = voucher->option();
  statusSubtitleLabel()->setText(option ? option->title().value_or("") : "");
}

std::string KVValidatedBillUpdateViewController::kv_alreadyRedeemedMessage() const {
  auto voucher = this->voucher();
  // A voucher without a usage date gives an empty date, and a missing source type still goes
  // through the mapper, so the message can be built without either.
  const std::string date = voucher && voucher->usageDate() ? NSDateAddon::localeDateString(*voucher->usageDate()) : "";
  const std::string source = KVLocalizedString(KVLiteralMapper::sourceTypeForKey(voucher ? voucher->sourceType() : std::nullopt));
  return KVLocalizedFormat("voucher_voucher_already_redeemed_with_action", {date, source});
}

// Returns a pointer into typed_, so figures written through it are the ones redeemAction and
// kv_updateVoucher read. They are taken from the voucher once; a later change to it does not alter
// them.
KVBillAmounts* KVValidatedBillUpdateViewController::typedAmounts() {
  // Taken from the voucher when the entry first needs them.
  if (!typed_) {
    auto voucher = this->voucher();
    typed_ = KVBillAmounts{voucher ? voucher->amountSpentValue() : 0, voucher ? voucher->tipAmountValue() : 0};
  }
  return &*typed_;
}

void KVValidatedBillUpdateViewController::redeemAction() {
  if (isActionSent()) return;
  auto voucher = this->voucher();
  const KVBillAmounts amounts = *typedAmounts();
  if (!voucher || (amounts.bill == 0 && amounts.tip == 0)) {
    // On its way back to the container: a second press would unwind again.
    setActionSent(true);
    UIBarButtonItemRedemption::makeStatusBarBlack();
    kv_popToRedemption();
    return;
  }
  Tracking::GASendEventWithCategory("REDEMPTION", "APPEND_BILL_DATA_CLICK");
  kv_updateVoucher();
}

// Relies on redeemAction having checked the voucher, which is dereferenced below. Flag and
// progress display go up before the request, so each way out has to take the display down, and a
// failure has to clear the flag too.
void KVValidatedBillUpdateViewController::kv_updateVoucher() {
  showKeyboard(false);
  setActionSent(true);
  KXProgressHUD::show();
  auto voucher = this->voucher();
  auto client = KVAPI::voucherClient();
  if (!client) {
    setActionSent(false);
    KXProgressHUD::dismiss();
    KVRedemptionErrorAlert::present(*this, KVError::errorWithCode(KVError::kNotOfferedOnThisBackEnd));
    return;
  }
  std::weak_ptr<KVValidatedBillUpdateViewController> weak = sharedAs<KVValidatedBillUpdateViewController>();
  // A 0 the merchant left as it came is no amount to send.
  const KVBillAmounts amounts = *typedAmounts();
  // A typed 0 is sent only where the voucher already has that amount, to replace it. With a stored
  // bill and no stored tip, entries of 0 and 300 send both; with neither stored, the same entries
  // send the tip alone.
  const auto bill = amounts.bill != 0 || voucher->amountSpent() ? std::optional<std::int64_t>(amounts.bill) : std::nullopt;
  const auto tip = amounts.tip != 0 || voucher->tipAmount() ? std::optional<std::int64_t>(amounts.tip) : std::nullopt;
  client->editRedeemedVoucher(voucher, bill, tip,
                              [weak](const std::shared_ptr<KVVoucher>&, const std::optional<foundation::DomainError>& error) {
                                // Comes before the weak pointer is tested: the progress display
                                // does not belong to this screen and would stay up if the screen
                                // were gone.
                                KXProgressHUD::dismiss();
                                auto self = weak.lock();
                                if (!self) return;
                                if (error) {
                                  // Lets the merchant press again after a failure; the typed
                                  // figures are still in typed_.
                                  self->setActionSent(false);
                                  KVRedemptionErrorAlert::present(*self, *error);
                                  return;
                                }
                                self->performSegueFromSelfWithIdentifier(
                                    kFlashSegue, [](const std::shared_ptr<ui::ViewController>& destination,
                                                    const std::optional<foundation::DomainError>&) {
                                      if (auto flash = std::dynamic_pointer_cast<KVFlashModalViewController>(destination)) {
                                        flash->setMessage(KVLocalizedString("redemption_bill_update"));
                                      }
                                    });
                              });
}

void KVValidatedBillUpdateViewController::kv_popToRedemption() {
  performUnwind(KVRedemptionContainerViewController::kUnwindAction, sharedAs<ui::ViewController>());
}
