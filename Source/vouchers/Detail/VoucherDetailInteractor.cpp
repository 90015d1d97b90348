/*
 * Passes voucher requests to the data manager and turns each answer into a call on the presenter.
 * Both requests wrap a success and a failure callback in answerHandler, which picks one when the
 * data manager answers. A delivered voucher goes through displayObjectFromVoucher, which maps its
 * status to localized texts, dates and flags; the presenter adds the formatted texts afterwards.
 * Nothing about a request is stored in the interactor itself.
 */
#include "Source/vouchers/Detail/VoucherDetailInteractor.h"

#include "Source/backend/model/KVVoucher.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/vouchers/Common/VoucherStatusText.h"
#include "Source/vouchers/Detail/VoucherDetailError.h"

namespace {

// Both requests answer alike: an error, a voucher, or (neither) the generic error. An update's
// error says when its outcome is not known.
template <class Success, class Failure>
VoucherDetailDataManagerProtocol::Completion answerHandler(std::shared_ptr<VoucherDetailInteractor> self, Success success,
                                                           Failure failure, bool isUpdate = false) {
  // The handler owns a strong reference to the interactor, so the interactor lives at least as
  // long as the data manager keeps the callback.
  return [self, success, failure, isUpdate](const std::shared_ptr<KVVoucher>& voucher,
                                            const std::optional<foundation::DomainError>& error) {
    // The presenter is looked up when the answer arrives, not when the request is sent.
    auto presenter = self->presenter();
    if (!presenter) return;
    // The error is tested first, so a voucher delivered together with an error is ignored.
    if (error) {
      failure(*presenter, isUpdate ? VoucherDetailError::voucherDetailUpdateErrorWithError(error->shared())
                                   : VoucherDetailError::voucherDetailGenericErrorWithError(error->shared()));
    } else if (voucher) {
      success(*presenter, VoucherDetailInteractor::displayObjectFromVoucher(*voucher));
    } else {
      // With nothing to wrap, an update also ends in the generic error here, not in the update
      // error.
      failure(*presenter, VoucherDetailError::voucherDetailGenericErrorWithError(nullptr));
    }
  };
}

}  // namespace

void VoucherDetailInteractor::requestVoucherDetail(const std::string& voucherUUID) {
  auto dataManager = this->dataManager();
  // Without a data manager no request is sent, and the presenter gets neither success nor failure.
  if (!dataManager) return;
  dataManager->getVoucherDetail(
      voucherUUID,
      answerHandler(
          shared_from_this(),
          [](VoucherDetailInteractorOutputProtocol& p, const std::shared_ptr<VoucherDetailDO>& d) { p.didRequestVoucherDetail(d); },
          [](VoucherDetailInteractorOutputProtocol& p, const MTAbstractError& e) { p.didFailRequestVoucherDetail(e); }));
}

void VoucherDetailInteractor::requestUpdateBillTotal(const std::string& voucherUUID, std::int64_t bill, std::int64_t tip) {
  auto dataManager = this->dataManager();
  if (!dataManager) return;
  dataManager->updateBillTotal(
      voucherUUID, bill, tip,
      answerHandler(
          shared_from_this(),
          [](VoucherDetailInteractorOutputProtocol& p, const std::shared_ptr<VoucherDetailDO>& d) { p.didRequestUpdateBillTotal(d); },
          [](VoucherDetailInteractorOutputProtocol& p, const MTAbstractError& e) { p.didFailRequestUpdateBillTotal(e); },
          true));
}

std::shared_ptr<VoucherDetailDO> VoucherDetailInteractor::displayObjectFromVoucher(const KVVoucher& voucher) {
  std::optional<std::string> status, postStatus;
  std::optional<foundation::Date> statusDate, postDate;
  // The flags start false and the texts and dates start empty, so each case sets just what differs
  // for its status.
  bool billVisible = false, expired = false, redeemable = false;
  switch (voucher.voucherStatus()) {
    case VoucherStatus::Redeemed:
      status = KVLocalizedString("voucher_search_redeemed");
      statusDate = voucher.usageDate();
      // A redeemed voucher can also have been refunded. With a usage date of 1 May and a refund
      // date of 3 May, the main status is redeemed on 1 May and the second status is refunded on 3
      // May; without a refund date the second pair stays empty.
      if (voucher.refundDate()) {
        postStatus = KVLocalizedString("voucher_search_refunded");
        postDate = voucher.refundDate();
      }
      // Redeemed is the one status that shows the bill, which in turn gives the screen its third
      // row and its update button.
      billVisible = true;
      break;
    case VoucherStatus::Refunded:
      status = KVLocalizedString("voucher_search_refunded");
      statusDate = voucher.refundDate();
      break;
    case VoucherStatus::Cancelled:
      status = KVLocalizedString("voucher_search_canceled");
      statusDate = voucher.cancelDate();
      break;
    case VoucherStatus::ExpiredValueRetained:
      status = KVLocalizedString("voucher_search_expired");
      statusDate = voucher.expirationDate();
      // Both flags are set together: expired selects the alert style and the note about the
      // retained value, while redeemable stays true as for a voucher that has not expired.
      expired = true;
      redeemable = true;
      break;
    case VoucherStatus::Redeemable:
      status = KVLocalizedString("voucher_search_expires");
      statusDate = voucher.expirationDate();
      redeemable = true;
      break;
    case VoucherStatus::None:
      // Without a list status the text and date come from the stored status; if that gives nothing
      // either, both stay empty and the flags stay false.
      if (auto stored = VoucherStatusText::fromStoredStatus(voucher)) {
        status = stored->text;
        statusDate = stored->date;
      }
      break;
  }
  return std::make_shared<VoucherDetailDO>(voucher.mainCode(), voucher.customerFirstName(), voucher.customerLastName(),
                                           voucher.dealTitle(), voucher.optionTitle(), voucher.soldDate(),
                                           voucher.currentPrice(), voucher.finePrint(), voucher.currency(),
                                           voucher.amountSpent(), voucher.tipAmount(), billVisible, status, statusDate,
                                           postStatus, postDate, expired, redeemable);
}
