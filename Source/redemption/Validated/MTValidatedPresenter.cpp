/*
 * Turns the screen's events into interactor requests, and the interactor's answers into view
 * updates or delegate calls. Vouchers bound for the view get their display texts on the way; a
 * redemption or edit that succeeds goes to the delegate instead, as the voucher's identifier. No
 * request is remembered between calls, so an answer has to carry all it needs. View, interactor
 * and delegate are checked before use, and a missing one just drops its step.
 */
#include "Source/redemption/Validated/MTValidatedPresenter.h"

#include <utility>

#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/shell/NSStringRedemption.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/Text.h"
#include "platform/ui/ViewController.h"

// MARK: Events

void MTValidatedPresenter::eventUpdateView() {
  if (auto controller = viewController()) controller->setTitle(KVLocalizedString("redemption_redemption_title"));
  // Progress goes up before the request is made, so an answer that arrives during the call still
  // takes it down.
  if (auto view = this->view()) view->showProgress();
  if (auto interactor = this->interactor()) interactor->requestValidatedVouchersWithIds(voucherIds_);
}

void MTValidatedPresenter::eventRedeemVoucher(const std::string& voucherId, std::int64_t totalAmount,
                                              std::int64_t tipAmount) {
  if (auto view = this->view()) view->showProgress();
  if (auto interactor = this->interactor()) interactor->requestRedeemVoucher(voucherId, totalAmount, tipAmount);
}

// Called through the recoverer that getValidatedErrorRecoverer hands out, not through the screen's
// protocol; from here it runs like a first redemption.
void MTValidatedPresenter::eventEditRedeemedVoucher(const std::string& voucherId, std::int64_t totalAmount,
                                                    std::int64_t tipAmount) {
  if (auto view = this->view()) view->showProgress();
  if (auto interactor = this->interactor()) interactor->requestEditRedeemedVoucher(voucherId, totalAmount, tipAmount);
}

// The error's kind makes no difference: the delegate hears of a cancellation either way.
void MTValidatedPresenter::eventCancelRedemption(const MTAbstractError&) {
  if (delegate_) delegate_->didCancelRedemption();
}

void MTValidatedPresenter::eventRedemptionSeen(const std::string&) {
  // A record that may be another's, told as such: back at the code, never with the success line.
  if (delegate_) delegate_->didCancelRedemption();
}

// MARK: Answers

void MTValidatedPresenter::didValidatedVouchers(const std::vector<MTValidatedDO>& vouchers) {
  auto formatted = mt_formatValidatedDisplays(vouchers);
  auto view = this->view();
  if (!view) return;
  view->hideProgress();
  view->showValidatedVouchers(formatted);
}

// The delegate is told even when the view is gone, unlike didValidatedVouchers, which has nothing
// to do without one.
void MTValidatedPresenter::didRedeemVoucher(const MTValidatedDO& voucher) {
  if (auto view = this->view()) view->hideProgress();
  if (delegate_) delegate_->didRedeemVoucher(voucher.identifier());
}

void MTValidatedPresenter::didEditRedeemedVoucher(const MTValidatedDO& voucher) {
  // Reported like a redemption.
  didRedeemVoucher(voucher);
}

void MTValidatedPresenter::didFailRedeemVoucher(const std::optional<MTValidatedDO>& voucher,
                                                const MTValidatedError& error) {
  std::optional<MTValidatedDO> formatted;
  if (voucher) formatted = mt_formatValidatedDisplay(*voucher);
  auto view = this->view();
  if (view) view->hideProgress();
  // Counted before the view is needed, so the event is sent even when no view is left to show the
  // error. That is why this method doesn't return early as didFailEditRedeemedVoucher does.
  if (error.code() == MTValidatedError::kAlreadyRedeemedErrorCode) {
    Tracking::GASendEventWithCategory("REDEMPTION", "SHOW_409_WARNING", std::nullopt, 0);
  }
  if (view) view->showRedeemError(formatted, error);
}

void MTValidatedPresenter::didFailEditRedeemedVoucher(const std::optional<MTValidatedDO>& voucher,
                                                      const MTValidatedError& error) {
  std::optional<MTValidatedDO> formatted;
  if (voucher) formatted = mt_formatValidatedDisplay(*voucher);
  auto view = this->view();
  if (!view) return;
  view->hideProgress();
  view->showRedeemError(formatted, error);
}

// The caller gets shared ownership of this presenter, which must itself be held by a shared_ptr
// for shared_from_this to work.
std::shared_ptr<MTValidatedErrorRecovererProtocol> MTValidatedPresenter::getValidatedErrorRecoverer() {
  return std::static_pointer_cast<MTValidatedPresenter>(shared_from_this());
}

// MARK: Formatting

std::string MTValidatedPresenter::mt_formatStatus(long status) {
  switch (status) {
    case MTValidatedDO::kStatusUsed:
      return KVLocalizedString("voucher_voucher_status_used");
    case MTValidatedDO::kStatusExpired:
      return KVLocalizedString("voucher_voucher_voucher_expired_short");
    case MTValidatedDO::kStatusExpiredKeepsValue:
      return KVLocalizedString("voucher_voucher_vireca");
    case MTValidatedDO::kStatusPaymentProblem:
      return KVLocalizedString("dashboard_dashboard_transactions_refunded_item");
    case MTValidatedDO::kStatusSuspended:
      return KVLocalizedString("voucher_search_suspended");
    case MTValidatedDO::kStatusRefunded:
      return KVLocalizedString("voucher_search_refunded");
    case MTValidatedDO::kStatusCancelled:
      return KVLocalizedString("voucher_search_canceled");
    case MTValidatedDO::kStatusNotRedeemable:
      return KVLocalizedString("general_error_general_error_invalid_voucher");
    // Takes the valid status and any number without a case above, so a new status reads as valid
    // until it gets its own case.
    default:
      return KVLocalizedString("voucher_voucher_status_valid");
  }
}

// Works on its own copy and derives the texts from the raw fields, so formatting a voucher twice
// gives the same result.
MTValidatedDO MTValidatedPresenter::mt_formatValidatedDisplay(MTValidatedDO voucher) {
  const std::string currency = voucher.currency().value_or("");
  voucher.setFormattedAmount(KVCurrencyAmount::formattedCurrency(currency, static_cast<double>(voucher.amount())));
  // An absent date clears the text. Expiration shows the date alone, usage the date and time.
  voucher.setFormattedExpirationDate(voucher.expirationDate()
                                         ? std::optional<std::string>(NSDateAddon::localeDateString(*voucher.expirationDate()))
                                         : std::nullopt);
  voucher.setFormattedUsageDate(voucher.usageDate()
                                    ? std::optional<std::string>(NSDateAddon::localeDateTimeString(*voucher.usageDate()))
                                    : std::nullopt);
  voucher.setFormattedStatus(mt_formatStatus(voucher.status()));
  // The symbol is cut from a formatted zero: "€0.00" gives "€". Taking a grapheme, not a byte,
  // keeps a multi-byte symbol whole. This relies on the format putting the symbol first.
  voucher.setFormattedCurrency(foundation::Text::firstGrapheme(KVCurrencyAmount::formattedCurrency(currency, 0.0)));
  if (voucher.finePrint()) {
    voucher.setFormattedHTMLFinePrint(
        NSStringRedemption::htmlWithFont(*voucher.finePrint(), rawValue(FontName::OpenSansRegularFont), 15));
  }
  return voucher;
}

std::vector<MTValidatedDO> MTValidatedPresenter::mt_formatValidatedDisplays(std::vector<MTValidatedDO> vouchers) {
  // Each element is moved out and assigned straight back, so count and order match the input.
  for (auto& voucher : vouchers) voucher = mt_formatValidatedDisplay(std::move(voucher));
  return vouchers;
}
