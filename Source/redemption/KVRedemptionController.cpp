#include "Source/redemption/KVRedemptionController.h"

#include <set>
#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/KVRequestOutcome.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/NSStringKolvaneCode.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {

using DelegateSlot = std::shared_ptr<std::weak_ptr<KVRedemptionControllerDelegate>>;

std::shared_ptr<KVRedemptionControllerDelegate> current(const DelegateSlot& slot) { return slot->lock(); }

// What the back end answered when it answered nothing usable.
KVError emptyAnswerError() {
  return KVError::errorWithCode(1000, KVLocalizedString("general_error_general_error_response_error"));
}

// Characters of valid UTF-8 text.
std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  for (const unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool isAcceptable(const std::optional<std::string>& code) {
  return !code || NSStringKolvaneCode::isAcceptableCode(*code);
}

bool isWithinLength(const std::optional<std::string>& code) {
  return !code || characterCount(*code) <= KVRedemptionController::kMaxCodeLength;
}

void reportValidation(const DelegateSlot& slot, const std::shared_ptr<KVVoucher>& voucher) {
  auto delegate = current(slot);
  if (!delegate) return;
  if (voucher->isValidStatusAfterValidation()) {
    delegate->didValidateVoucher(voucher);
  } else {
    delegate->didFailValidateVoucher(voucher, KVRedemptionController::validationErrorForVoucher(*voucher));
  }
}

// The vouchers whose redemption may have reached the back end without an answer saying so, by
// the code the merchant redeemed: a later refusal of one of them may be the answer to that
// redemption. Shared by every controller (each tablet redemption has its own). Main thread only.
std::set<std::string>& unsettledRedemptions() {
  static std::set<std::string> codes;
  return codes;
}

std::string redemptionKey(const KVVoucher& voucher) {
  return voucher.identifier().value_or("") + "\n" + voucher.mainCode().value_or("");
}

// The back end is asked for the voucher's state before the merchant is told anything: redeemed is
// the redemption made (never one made before); not redeemed tells `cause`; no state at all tells
// that the outcome is not known (around `cause`), never that it failed.
void settleRedemption(const DelegateSlot& slot, const std::shared_ptr<KVVoucherAPIClient>& client,
                      const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& cause) {
  foundation::Log::warning("a redemption's outcome is not known from its answer; asking the back end for the voucher's state");
  auto option = voucher->option();
  const std::string redeemedStatus = client->platform() == 0 ? "redeemed" : "SUCCESSFULLY_REDEEMED";
  const std::string key = redemptionKey(*voucher);
  // The look-up maps into the stored voucher: the bill and tip the merchant typed stay on it until
  // the back end has them.
  const auto keptBill = voucher->amountSpent();
  const auto keptTip = voucher->tipAmount();
  // The codes of the verification that found the voucher name it alone.
  auto dealId = KVVoucherAPIClient::verifiedDealId(*voucher);
  if (!dealId && option) dealId = option->apiDealId();
  client->getVoucherWithCode(
      voucher->mainCode(), voucher->secondaryCode(), dealId,
      [slot, voucher, cause, redeemedStatus, key, keptBill, keptTip](
          const std::shared_ptr<KVVoucher>& now, const std::optional<foundation::DomainError>& error) {
        if (!error && now && (now->isRedeemed() || now->isValidStatusAfterRedemption())) {
          unsettledRedemptions().erase(key);
          now->setStatus(redeemedStatus);
          if (auto delegate = current(slot)) delegate->didRedeemVoucher(now);
          return;
        }
        voucher->setAmountSpent(keptBill);
        voucher->setTipAmount(keptTip);
        // The back end says it is not redeemed: no earlier redemption of it was made.
        if (!error && now) unsettledRedemptions().erase(key);
        auto delegate = current(slot);
        if (!delegate) return;
        if (error || !now) {
          delegate->didFailRedeemVoucher(voucher, KVError::errorWithCode(KVError::kOutcomeUnknown, cause));
          return;
        }
        // Not redeemed: the merchant may try again.
        delegate->didFailRedeemVoucher(now, cause);
      });
}

}  // namespace

KVRedemptionController::KVRedemptionController()
    : voucherClients_([] { return KVAPI::voucherClient(); }),
      dealClients_([] { return KVAPI::dealClient(); }),
      delegate_(std::make_shared<std::weak_ptr<KVRedemptionControllerDelegate>>()) {}

void KVRedemptionController::setClientProviders(VoucherClientProvider voucherClients,
                                                DealClientProvider dealClients) {
  voucherClients_ = std::move(voucherClients);
  dealClients_ = std::move(dealClients);
}

std::weak_ptr<KVRedemptionControllerDelegate> KVRedemptionController::delegate() const { return *delegate_; }

void KVRedemptionController::setDelegate(std::weak_ptr<KVRedemptionControllerDelegate> delegate) {
  *delegate_ = std::move(delegate);
}

bool KVRedemptionController::wasRedeemedBefore(const std::shared_ptr<KVVoucher>& voucher,
                                               const foundation::DomainError& error) {
  return voucher && voucher->voucherTypeValue() == 0 && voucher->isRedeemed() &&
         KVRequestOutcomes::of(error) != KVRequestOutcome::kUnknown;
}

KVError KVRedemptionController::validationErrorForVoucher(const KVVoucher& voucher) {
  if (voucher.isDuplicated()) {
    return KVError::errorWithCode(voucher.secondaryCode() ? kDuplicatedCustomerCodeErrorCode : kDuplicatedCodeErrorCode);
  }
  const auto message = voucher.errorMessage();
  const KVError underlying(voucher.errorCode(), message, std::nullopt);
  return KVError::errorWithCode(kValidationErrorCode, underlying);
}

std::optional<std::string> KVRedemptionController::readableReasonForError(const foundation::DomainError& error) {
  if (error.code() != kValidationErrorCode) return std::nullopt;
  const auto& voucherError = error.underlyingError();
  if (voucherError && (voucherError->localizedFailureReason() || voucherError->errorDescription())) return std::nullopt;
  return KVLocalizedString("general_error_general_error_invalid_voucher");
}

void KVRedemptionController::validateVoucherWithMainCode(const std::string& mainCode) {
  validateVoucherWithMainCode(mainCode, std::nullopt, std::nullopt);
}

void KVRedemptionController::validateVoucherWithMainCode(const std::string& mainCode,
                                                         const std::optional<std::string>& secondaryCode,
                                                         const std::optional<std::string>& dealId) {
  DelegateSlot slot = delegate_;
  // Text with control characters (or not UTF-8) is no code of ours, whoever typed or scanned it.
  if (!isAcceptable(mainCode) || !isAcceptable(secondaryCode) || !isAcceptable(dealId)) {
    if (auto delegate = current(slot)) delegate->didFailValidateVoucher(nullptr, KVError::errorWithCode(kInvalidCodeErrorCode));
    return;
  }
  // Longer than any code the back ends issue: no such voucher, and no need to ask.
  if (!isWithinLength(mainCode) || !isWithinLength(secondaryCode) || !isWithinLength(dealId)) {
    const KVError underlying(1, KVLocalizedString("general_error_general_error_code_does_not_exist"), std::nullopt);
    if (auto delegate = current(slot)) {
      delegate->didFailValidateVoucher(nullptr, KVError::errorWithCode(kValidationErrorCode, underlying));
    }
    return;
  }
  auto client = voucherClients_ ? voucherClients_() : nullptr;
  if (!client) {
    if (auto delegate = current(slot)) delegate->didFailValidateVoucher(nullptr, emptyAnswerError());
    return;
  }
  client->getVoucherWithCode(
      mainCode, secondaryCode, dealId,
      [slot, dealClients = dealClients_](const std::shared_ptr<KVVoucher>& voucher, const std::optional<foundation::DomainError>& error) {
        if (error) {
          if (auto delegate = current(slot)) delegate->didFailValidateVoucher(nullptr, *error);
          return;
        }
        if (!voucher) {
          if (auto delegate = current(slot)) delegate->didFailValidateVoucher(nullptr, emptyAnswerError());
          return;
        }
        if (voucher->demoVoucherValue()) {
          foundation::RunLoop::main().postAfter(kDemoAnswerDelay, [slot, voucher] { reportValidation(slot, voucher); });
          return;
        }
        if (!voucher->isValidStatusAfterValidation()) {
          reportValidation(slot, voucher);
          return;
        }
        auto option = voucher->option();
        auto dealClient = option && !option->deal() && dealClients ? dealClients() : nullptr;
        if (!dealClient) {
          reportValidation(slot, voucher);
          return;
        }
        // The deal's fine print is shown with the voucher; a failed fetch never fails the validation.
        dealClient->getDeal(option, KVDealAPIClient::kContextValidateVoucher,
                            [slot, voucher](const auto&, const auto&) { reportValidation(slot, voucher); });
      });
}

void KVRedemptionController::redeemVoucher(const std::shared_ptr<KVVoucher>& voucher) {
  DelegateSlot slot = delegate_;
  auto client = voucherClients_ ? voucherClients_() : nullptr;
  if (!client) {
    if (auto delegate = current(slot)) delegate->didFailRedeemVoucher(voucher, emptyAnswerError());
    return;
  }
  client->redeemVoucher(voucher, [slot, voucher, client](const std::shared_ptr<KVVoucher>& redeemed,
                                                         const std::optional<foundation::DomainError>& error) {
    const KVRequestOutcome outcome = KVRequestOutcomes::of(error);
    const std::string key = voucher ? redemptionKey(*voucher) : std::string();
    if (voucher && outcome == KVRequestOutcome::kUnknown) {
      // Never sent again from here: the back end may have made it.
      unsettledRedemptions().insert(key);
      settleRedemption(slot, client, voucher, *error);
      return;
    }
    const bool mayBeOurs = voucher && unsettledRedemptions().count(key) > 0;
    if (error && outcome == KVRequestOutcome::kRefused && mayBeOurs) {
      // Refused, perhaps because the earlier redemption whose answer never came was made.
      settleRedemption(slot, client, voucher, *error);
      return;
    }
    if (error) {
      if (auto delegate = current(slot)) delegate->didFailRedeemVoucher(redeemed ? redeemed : voucher, *error);
      return;
    }
    if (redeemed && redeemed->isValidStatusAfterRedemption()) {
      if (voucher) unsettledRedemptions().erase(key);
      if (auto delegate = current(slot)) delegate->didRedeemVoucher(redeemed);
      return;
    }
    const std::optional<std::string> message = redeemed ? redeemed->errorMessage() : std::nullopt;
    const KVError noRedemption(kInvalidStatusAfterRedemptionErrorCode, message, std::nullopt);
    if (mayBeOurs) {
      settleRedemption(slot, client, voucher, noRedemption);
      return;
    }
    if (auto delegate = current(slot)) delegate->didFailRedeemVoucher(redeemed, noRedemption);
  });
}
