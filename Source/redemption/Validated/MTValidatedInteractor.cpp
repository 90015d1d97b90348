/*
 * Carries the presenter's requests to the data manager and turns the answers into display objects
 * or module errors. Showing starts from identifiers: search hits are validated first, while
 * vouchers are read straight from the store. Redeeming and editing look the voucher up, send it,
 * and sort the answer through an ordered chain of checks in which the first match decides the
 * error. Pending callbacks hold the interactor strongly but fetch the presenter anew when the
 * answer comes, and drop the answer if it has gone.
 */
#include "Source/redemption/Validated/MTValidatedInteractor.h"

#include <utility>

#include "Source/backend/KVRequestOutcome.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVManagedObject.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/KVVoucherSearch.h"
#include "Source/redemption/KVRedemptionController.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"

namespace {

// Keeps the identifiers whose first component names the entity, in their given order and with
// duplicates left in.
std::vector<std::string> idsOfEntity(const std::vector<std::string>& voucherIds, const std::string& entity) {
  std::vector<std::string> found;
  for (const auto& voucherId : voucherIds) {
    if (KVManagedObject::localIdentifierComponents(voucherId).front() == entity) found.push_back(voucherId);
  }
  return found;
}

// The voucher to redeem or edit is no longer in the store.
KVError voucherGoneError() { return KVError::errorWithCode(1000, KVLocalizedString("general_error_general_error")); }

}  // namespace

// Maps a voucher to one display status; the order of the tests is the rule. A voucher that is both
// redeemed and past its date reads as used, because expiry is looked at last, and a refunded one
// keeps that reading instead of the general "not redeemable".
long MTValidatedInteractor::mt_statusForVoucher(const KVVoucher& voucher) {
  if (voucher.isRedeemed()) return MTValidatedDO::kStatusUsed;
  if (voucher.isPaymentError()) return MTValidatedDO::kStatusPaymentProblem;
  if (voucher.statusEqualTo("SUSPENDED")) return MTValidatedDO::kStatusSuspended;
  if (voucher.isRefunded()) return MTValidatedDO::kStatusRefunded;
  if (voucher.isCancelled()) return MTValidatedDO::kStatusCancelled;
  // Any other state the back end refused to validate is no redeemable voucher either.
  if (!voucher.isValidStatusAfterValidation()) return MTValidatedDO::kStatusNotRedeemable;
  const bool expired = voucher.isExpired();
  // Not expired and yet not redeemable is shown as used, although isRedeemed was false above.
  if (!expired) return voucher.isRedeemable() ? MTValidatedDO::kStatusValid : MTValidatedDO::kStatusUsed;
  return voucher.isExpiredButRedeemable() ? MTValidatedDO::kStatusExpiredKeepsValue : MTValidatedDO::kStatusExpired;
}

// A missing voucher gives no display object, which the callbacks below rely on to notice an answer
// without a voucher. A voucher without an option still gets one, with title, fine print and
// currency left empty.
std::optional<MTValidatedDO> MTValidatedInteractor::mt_createDisplayVoucher(const std::shared_ptr<KVVoucher>& voucher) {
  if (!voucher) return std::nullopt;
  auto option = voucher->option();
  std::optional<std::string> finePrint = option ? option->finePrint() : std::nullopt;
  // The deal's fine print stands in when the option has none set. An option whose fine print is
  // present but blank keeps it.
  if (!finePrint && option) {
    if (auto deal = option->deal()) finePrint = deal->finePrint();
  }
  return MTValidatedDO::validatedVoucherWithId(voucher->getLocalIdentifier(), option ? option->title() : std::nullopt,
                                               std::move(finePrint), voucher->mainCode(), mt_statusForVoucher(*voucher),
                                               option ? option->currencyCode() : std::nullopt,
                                               voucher->currentDiscount(), voucher->expirationDate(),
                                               voucher->usageDate());
}

std::vector<MTValidatedDO> MTValidatedInteractor::mt_createDisplayVouchers(
    const std::vector<std::shared_ptr<KVVoucher>>& vouchers) {
  std::vector<MTValidatedDO> displays;
  for (const auto& voucher : vouchers) {
    // Null vouchers are skipped, so the result can be shorter than the input.
    if (auto display = mt_createDisplayVoucher(voucher)) displays.push_back(std::move(*display));
  }
  return displays;
}

std::vector<std::string> MTValidatedInteractor::mt_filterVoucherSearchIds(const std::vector<std::string>& voucherIds) {
  return idsOfEntity(voucherIds, KVVoucherSearch::entityName());
}

std::vector<std::string> MTValidatedInteractor::mt_filterVoucherIds(const std::vector<std::string>& voucherIds) {
  return idsOfEntity(voucherIds, KVVoucher::entityName());
}

// MARK: Showing

void MTValidatedInteractor::requestValidatedVouchersWithIds(const std::vector<std::string>& voucherIds) {
  // Search hits take precedence: if the list holds two hits and one voucher, the two hits are
  // validated and the voucher is left out.
  const auto searchIds = mt_filterVoucherSearchIds(voucherIds);
  if (!searchIds.empty()) {
    mt_validateVoucherSearchs(searchIds);
    return;
  }
  mt_fetchVouchers(mt_filterVoucherIds(voucherIds));
}

void MTValidatedInteractor::mt_fetchVouchers(const std::vector<std::string>& voucherIds) {
  auto data = dataManager();
  // Lookup errors are not asked for: identifiers that no longer resolve shorten the list, and
  // without a data manager it is empty. The presenter is told in either case.
  const auto vouchers = data ? data->getVouchersWithIds(voucherIds, nullptr) : std::vector<std::shared_ptr<KVVoucher>>{};
  if (auto presenter = this->presenter()) presenter->didValidatedVouchers(mt_createDisplayVouchers(vouchers));
}

void MTValidatedInteractor::mt_validateVoucherSearchs(const std::vector<std::string>& searchIds) {
  auto data = dataManager();
  if (!data) return;
  // Keeps the interactor alive until the batch has been answered.
  auto self = shared_from_this();
  data->validateVoucherSearchIds(searchIds, [self](const std::vector<std::shared_ptr<KVVoucher>>& vouchers,
                                                   const std::optional<foundation::DomainError>& error) {
    auto presenter = self->presenter();
    if (!presenter) return;
    // The error counts just when no voucher came back. With two vouchers and an error, the two are
    // shown and the error is dropped; with neither, the presenter receives an empty list.
    if (vouchers.empty() && error) {
      // Nothing to show: the merchant hears why, and goes back to the search.
      presenter->didFailRedeemVoucher(std::nullopt, MTValidatedError::redemptionErrorWithError(
                                                        *error, presenter->getValidatedErrorRecoverer()));
      return;
    }
    presenter->didValidatedVouchers(mt_createDisplayVouchers(vouchers));
  });
}

// MARK: Redemption

void MTValidatedInteractor::requestRedeemVoucher(const std::string& voucherId, std::int64_t totalAmount,
                                                 std::int64_t tipAmount) {
  auto data = dataManager();
  // The amounts must be on the voucher before it is sent, since redeemVoucher takes no amounts of
  // its own.
  auto voucher = data ? data->updateVoucherWithId(voucherId, totalAmount, tipAmount, nullptr) : nullptr;
  if (!voucher) {
    if (auto presenter = this->presenter()) {
      presenter->didFailRedeemVoucher(std::nullopt, MTValidatedError::redemptionErrorWithError(
                                                        voucherGoneError(), presenter->getValidatedErrorRecoverer()));
    }
    return;
  }
  auto self = shared_from_this();
  // Read from the voucher being sent, because the answer may come without one.
  const bool usVoucher = voucher->voucherTypeValue() == 0;
  data->redeemVoucher(voucher, [self, usVoucher, totalAmount, tipAmount](
                                   const std::shared_ptr<KVVoucher>& redeemed,
                                   const std::optional<foundation::DomainError>& error) {
    auto presenter = self->presenter();
    if (!presenter) return;
    // The answered voucher may be null; display is then empty, and even an answer without an error
    // goes on to the failure path.
    auto display = mt_createDisplayVoucher(redeemed);
    if (!error && display) {
      presenter->didRedeemVoucher(*display);
      return;
    }
    // Has to come before the voucher's state is looked at: while the outcome is unknown, a voucher
    // reading as redeemed must not lead to the offer to edit an earlier redemption.
    if (auto unknown = KVRequestOutcomes::unknownOutcomeError(error)) {
      presenter->didFailRedeemVoucher(display, MTValidatedError::redemptionOutcomeUnknownErrorWithError(*unknown));
      return;
    }
    // The domain is compared along with the code, since another domain may use the same number for
    // something else.
    if (error && error->domain() == KVError::errorDomain() &&
        error->code() == KVRedemptionController::kNotRedeemedErrorCode) {
      presenter->didFailRedeemVoucher(display, MTValidatedError::redemptionNotMadeErrorWithError(*error));
      return;
    }
    // Needs the display object, whose identifier goes into the error for the press on "OK".
    // Without one the answer falls through to the checks below.
    if (error && display && KVRedemptionController::isUnclearRedemption(*error)) {
      presenter->didFailRedeemVoucher(display, MTValidatedError::redemptionUnclearErrorWithError(
                                                   *error, display->identifier(), presenter->getValidatedErrorRecoverer()));
      return;
    }
    // The substitute is used when there was neither an error nor a voucher. In that case redeemed
    // is null, the next test fails, and the merchant gets the general error 513 wrapping code
    // 10000.
    const foundation::DomainError failure = error ? *error : KVError::errorWithCode(10000);
    // The attempt failed but the voucher reads as redeemed, so it was used before. The amounts of
    // this attempt go into the error: with 5000 and 800 typed, "continue" sends 5000 and 800 as an
    // edit, whatever the fields hold by then. Voucher types other than 0 get the general error
    // instead.
    if (usVoucher && redeemed && redeemed->isRedeemed()) {
      presenter->didFailRedeemVoucher(
          display, MTValidatedError::redemptionAlreadyRedeemedErrorWithError(
                       failure, redeemed->getLocalIdentifier(), totalAmount, tipAmount, redeemed->usageDate(),
                       redeemed->sourceType(), presenter->getValidatedErrorRecoverer()));
      return;
    }
    presenter->didFailRedeemVoucher(display,
                                    MTValidatedError::redemptionErrorWithError(failure, presenter->getValidatedErrorRecoverer()));
  });
}

void MTValidatedInteractor::requestEditRedeemedVoucher(const std::string& voucherId, std::int64_t totalAmount,
                                                       std::int64_t tipAmount) {
  auto data = dataManager();
  // Looks the voucher up without putting the amounts on it, unlike a redemption; here they travel
  // as arguments of the edit.
  auto voucher = data ? data->getVoucherWithId(voucherId, nullptr) : nullptr;
  if (!voucher) {
    if (auto presenter = this->presenter()) {
      presenter->didFailEditRedeemedVoucher(
          std::nullopt,
          MTValidatedError::redemptionEditVoucherErrorWithError(voucherGoneError(), presenter->getValidatedErrorRecoverer()));
    }
    return;
  }
  auto self = shared_from_this();
  // The callback copies the identifier and amounts, so that an offered retry sends exactly what
  // this edit sent.
  data->editRedeemedVoucher(voucher, totalAmount, tipAmount,
                            [self, voucherId, totalAmount, tipAmount](const std::shared_ptr<KVVoucher>& edited,
                                                                      const std::optional<foundation::DomainError>& error) {
                              auto presenter = self->presenter();
                              if (!presenter) return;
                              auto display = mt_createDisplayVoucher(edited);
                              if (!error && display) {
                                presenter->didEditRedeemedVoucher(*display);
                                return;
                              }
                              // Checked first, as for a redemption: an edit whose outcome is
                              // unknown must not be reported as failed, which would end the module
                              // on dismissal.
                              if (auto unknown = KVRequestOutcomes::unknownOutcomeError(error)) {
                                presenter->didFailEditRedeemedVoucher(
                                    display, MTValidatedError::redemptionOutcomeUnknownErrorWithError(*unknown));
                                return;
                              }
                              // The record settled it: not saved, or saved over by another device.
                              const bool ours = error && error->domain() == KVError::errorDomain();
                              // Both codes mean the record has been consulted, and both offer the
                              // same amounts again; they differ in the code the merchant's alert
                              // carries, 517 or 518.
                              if (ours && (error->code() == KVVoucherAPIClient::kBillNotSavedErrorCode ||
                                           error->code() == KVVoucherAPIClient::kBillChangedMeanwhileErrorCode)) {
                                const auto recoverer = presenter->getValidatedErrorRecoverer();
                                presenter->didFailEditRedeemedVoucher(
                                    display, error->code() == KVVoucherAPIClient::kBillNotSavedErrorCode
                                                 ? MTValidatedError::redemptionEditNotSavedErrorWithError(
                                                       *error, voucherId, totalAmount, tipAmount, recoverer)
                                                 : MTValidatedError::redemptionEditChangedMeanwhileErrorWithError(
                                                       *error, voucherId, totalAmount, tipAmount, recoverer));
                                return;
                              }
                              // Whatever is left ends the module on dismissal. An answer with
                              // neither error nor voucher is reported with code 1000, the same one
                              // used for a voucher gone from the store.
                              const foundation::DomainError failure = error ? *error : KVError::errorWithCode(1000);
                              presenter->didFailEditRedeemedVoucher(
                                  display, MTValidatedError::redemptionEditVoucherErrorWithError(
                                               failure, presenter->getValidatedErrorRecoverer()));
                            });
}
