/*
 * Takes a redeemable voucher from the button press to its outcome. redeemAction() hands it to the
 * redemption controller, which answers through the delegate methods. A success, an unclear record
 * and an earlier redemption all end in kv_continueRedemptionOfVoucher(), which picks the next
 * screen by voucher type; other failures show an alert and free the button. The action-sent flag
 * spans the whole trip: it is set before the request, and cleared by those failures or when the
 * screen appears again.
 */
#include "Source/redemption/Classic/KVValidatedValidViewController.h"

#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Classic/KVBillAddView.h"
#include "Source/redemption/Classic/KVFlashModalViewController.h"
#include "Source/redemption/Classic/KVRedemptionErrorAlert.h"
#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"
#include "Source/redemption/KVRedemptionController.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

KVValidatedValidViewController::KVValidatedValidViewController()
    : redemptionController_(std::make_shared<KVRedemptionController>()) {}

void KVValidatedValidViewController::viewDidLoad() {
  KVValidatedBillViewController::viewDidLoad();
  // Done here and not in the constructor, where no shared pointer to this screen exists yet to
  // hand out.
  redemptionController_->setDelegate(sharedAs<KVValidatedValidViewController>());
  setTitle(KVLocalizedString("redemption_navigation_valid"));
}

void KVValidatedValidViewController::localize() {
  primaryButton()->setTitle(KVLocalizedString("redemption_redemption_redeem"));
}

void KVValidatedValidViewController::customize() {
  KVValidatedBillViewController::customize();
  auto voucher = this->voucher();
  // Type 0 gets its amounts after the redemption, on the bill update screen. Hiding the entry also
  // makes contentHeightBelowTexts() return 0, which leaves its 110 points to the texts.
  billView()->setHidden(voucher && voucher->voucherTypeValue() == 0);
}

void KVValidatedValidViewController::fillData() {
  auto voucher = this->voucher();
  if (!voucher) return;
  // Expiry does not bar the redemption here, as redeemAction() makes no check of it. The texts
  // change instead, and the subtitle ends with the current discount in brackets.
  if (voucher->isExpired()) {
    statusTitleLabel()->setText(KVLocalizedString("redemption_vireca_kolvane_title"));
    statusImageView()->setImage(ui::Image::named("icon-info-b"));
    const std::string amount =
        KVCurrencyAmount::formattedCurrency(voucher->currency().value_or(""), static_cast<double>(voucher->currentDiscount()));
    statusSubtitleLabel()->setText(KVLocalizedString("voucher_voucher_vireca") + " (" + amount + ")");
  } else {
    statusTitleLabel()->setText(KVLocalizedString("redemption_valid_kolvane"));
    auto option = voucher->option();
    statusSubtitleLabel()->setText(option ? option->title().value_or("") : "");
  }
}

void KVValidatedValidViewController::redeemAction() {
  auto voucher = this->voucher();
  // A second press while the first is under way stops here, so one voucher is not sent twice.
  if (!voucher || isActionSent()) return;
  std::string label = "BILL_NOT_POSSIBLE";
  if (voucher->voucherTypeValue() != 0) {
    // Either amount is enough: a bill without a tip counts as WITH_BILL_DATA, and NO_BILL_DATA
    // needs both to be missing.
    label = !voucher->amountSpent() && !voucher->tipAmount() ? "NO_BILL_DATA" : "WITH_BILL_DATA";
  }
  Tracking::GASendEventWithCategory("REDEMPTION", "REDEEM_CLICK", label);
  showKeyboard(false);
  // Set before the call: if the controller failed at once, setting it afterwards would undo the
  // clearing in didFailRedeemVoucher() and leave the button dead.
  setActionSent(true);
  KXProgressHUD::show();
  redemptionController_->redeemVoucher(voucher);
}

void KVValidatedValidViewController::backAction() {
  KVValidatedBillViewController::backAction();
  Tracking::GASendEventWithCategory("REDEMPTION", "REDEEM_CANCEL");
}

void KVValidatedValidViewController::didRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher) {
  KXProgressHUD::dismiss();
  // The action-sent flag stays set on success, so the button cannot send the voucher again while
  // the next screen is on its way.
  kv_continueRedemptionOfVoucher(voucher, KVValidatedBillUpdateViewController::Record::kThisPress);
}

void KVValidatedValidViewController::didFailRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                                          const foundation::DomainError& error) {
  KXProgressHUD::dismiss();
  // Tested before wasRedeemedBefore(), so an error that meets both tests is told as unclear and
  // not as an earlier redemption.
  if (KVRedemptionController::isUnclearRedemption(error)) {
    // Redeemed, though not shown to be by this press: what the record holds first.
    std::weak_ptr<KVValidatedValidViewController> weak = sharedAs<KVValidatedValidViewController>();
    // The next screen waits for the alert's callback. If this screen is gone by then, the weak
    // pointer is empty and nothing follows.
    KVRedemptionErrorAlert::present(*this, error, [weak, voucher] {
      if (auto self = weak.lock()) self->kv_continueRedemptionOfVoucher(voucher, KVValidatedBillUpdateViewController::Record::kUnclear);
    });
    return;
  }
  // An earlier redemption is an outcome and not an error to retry: no alert, and the flag stays
  // set.
  if (KVRedemptionController::wasRedeemedBefore(voucher, error)) {
    kv_continueRedemptionOfVoucher(voucher, KVValidatedBillUpdateViewController::Record::kRedeemedBefore);
    return;
  }
  // Nothing was redeemed as far as the answer tells, so the button works again for another try.
  setActionSent(false);
  KVRedemptionErrorAlert::present(*this, error);
}

void KVValidatedValidViewController::didFailValidateVoucher(const std::shared_ptr<KVVoucher>&,
                                                            const foundation::DomainError& error) {
  setActionSent(false);
  KVRedemptionErrorAlert::present(*this, error);
}

void KVValidatedValidViewController::kv_continueRedemptionOfVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                      KVValidatedBillUpdateViewController::Record record) {
  // Types other than 0 had their bill entry on this screen, so a flash message closes the matter.
  // Type 0 goes on to the bill update screen.
  if (voucher && voucher->voucherTypeValue() != 0) {
    performSegueFromSelfWithIdentifier(kFlashSegue, [record](const std::shared_ptr<ui::ViewController>& destination,
                                                             const std::optional<foundation::DomainError>&) {
      if (auto flash = std::dynamic_pointer_cast<KVFlashModalViewController>(destination)) {
        // A record that may be another's was told as such: never flashed as this press's.
        flash->setMessage(KVLocalizedString(record == KVValidatedBillUpdateViewController::Record::kUnclear
                                                ? "redemption_record_unclear_title"
                                                : "success_success_redeemed"));
      }
    });
    return;
  }
  if (!isSafePushPop()) return;
  performSegueFromSelfWithIdentifier(kRedeemedSegue, [voucher, record](
                                                         const std::shared_ptr<ui::ViewController>& destination,
                                                         const std::optional<foundation::DomainError>&) {
    if (auto screen = std::dynamic_pointer_cast<KVValidatedBillUpdateViewController>(destination)) {
      screen->setVoucher(voucher);
      // That screen starts out as kThisPress, so without this an unclear or earlier redemption
      // would be shown as the one just made.
      screen->setRecord(record);
    }
  });
}
