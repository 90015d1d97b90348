/*
 * Turns view events into interactor requests and interactor answers into view updates. A request
 * first shows a loading indicator, and its success or failure callback hides that indicator before
 * it shows the voucher or the error. Display objects pass through formatDO on their way to the
 * view, which adds the texts the cells print. A successful update also sets didChange_, which is
 * handed to the delegate when the user goes back.
 */
#include "Source/vouchers/Detail/VoucherDetailPresenter.h"

#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/shell/module/MTAbstractError.h"

namespace {

std::optional<std::string> dateText(const std::optional<foundation::Date>& date) {
  if (!date) return std::nullopt;
  auto text = NSDateAddon::localeDateString(*date);
  // An empty text is treated like a missing date, so callers have one case to handle.
  if (text.empty()) return std::nullopt;
  return text;
}

std::string priceText(const VoucherDetailDO& voucher) {
  // A missing price is formatted as 0 and a missing currency as an empty code, so this text alone
  // cannot tell whether a price exists.
  return KVCurrencyAmount::formattedCurrency(voucher.currency.value_or(""),
                                             static_cast<double>(voucher.voucherPrice.value_or(0)), false);
}

}  // namespace

std::shared_ptr<VoucherDetailDO> VoucherDetailPresenter::formatDO(const std::shared_ptr<VoucherDetailDO>& voucher) {
  if (!voucher) return voucher;
  std::string name;
  if (voucher->customerFirstName) name = *voucher->customerFirstName;
  // The space is added just when a first name is there: "Ann" and "Lee" give "Ann Lee", while a
  // last name alone gives "Lee" without a leading space.
  if (voucher->customerLastName) name += (name.empty() ? "" : " ") + *voucher->customerLastName;
  voucher->formattedName = name;
  voucher->formattedCode = voucher->mainCode ? "#" + *voucher->mainCode : std::string();
  voucher->formattedPurchaseDate = dateText(voucher->purchaseDate);
  const std::string price = priceText(*voucher);
  voucher->formattedVoucherPrice = price.empty() ? std::nullopt : std::optional(price);
  voucher->formattedStatusDate = dateText(voucher->statusDate);
  voucher->formattedPostRedemptionStatusDate = dateText(voucher->postRedemptionStatusDate);
  // The price is checked on the voucher itself because priceText also formats a missing one;
  // otherwise the note could quote a zero value.
  if (voucher->expired && voucher->voucherPrice) {
    voucher->formattedExpiredTipText = KVFormat::format(
        KVLocalizationManager::sharedInstance().localizedStringForKey("voucher_search_expired_value_retained", ""),
        {price});
  }
  return voucher;
}

void VoucherDetailPresenter::eventViewReady() {
  if (!hasVoucher()) return;
  // The indicator goes up before the request, so an answer that arrives during the call can still
  // take it down.
  if (auto view = this->view()) view->showLoading(true);
  if (auto interactor = this->interactor()) interactor->requestVoucherDetail(*voucherUUID_);
}

void VoucherDetailPresenter::eventViewDidReturn() {
  if (voucherUUID_ && delegate_) delegate_->eventVoucherDetailDidReturnWithVoucherUUID(*voucherUUID_, didChange_);
}

void VoucherDetailPresenter::eventExpandFinePrint(const std::shared_ptr<VoucherDetailDO>& voucher) {
  if (!voucher) return;
  // This event can only open the fine print; sending it again leaves it open.
  voucher->finePrintExpanded = true;
  if (auto view = this->view()) view->updateViewWithDO(formatDO(voucher));
}

void VoucherDetailPresenter::eventUpdateBillTotal(std::int64_t bill, std::int64_t tip) {
  if (!hasVoucher()) return;
  if (auto view = this->view()) view->showLoadingUpdate(true);
  if (auto interactor = this->interactor()) interactor->requestUpdateBillTotal(*voucherUUID_, bill, tip);
  // The attempt is tracked right after sending, whatever the answer turns out to be.
  tracker_.trackUpdateRedemption(bill, tip);
}

void VoucherDetailPresenter::didRequestVoucherDetail(const std::shared_ptr<VoucherDetailDO>& voucher) {
  auto view = this->view();
  if (!view) return;
  view->showLoading(false);
  view->updateViewWithDO(formatDO(voucher));
}

void VoucherDetailPresenter::didFailRequestVoucherDetail(const MTAbstractError& error) {
  auto view = this->view();
  if (!view) return;
  view->showLoading(false);
  view->showError(error);
}

void VoucherDetailPresenter::didRequestUpdateBillTotal(const std::shared_ptr<VoucherDetailDO>& voucher) {
  if (auto view = this->view()) {
    view->showLoadingUpdate(false);
    view->updateViewWithDO(formatDO(voucher));
  }
  // Set outside the view check, so the change is still reported to the delegate if the view has
  // gone.
  didChange_ = true;
}

void VoucherDetailPresenter::didFailRequestUpdateBillTotal(const MTAbstractError& error) {
  auto view = this->view();
  if (!view) return;
  view->showLoadingUpdate(false);
  view->showError(error);
}
