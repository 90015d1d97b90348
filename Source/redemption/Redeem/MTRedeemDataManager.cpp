/*
 * Serves the redeem module's stored preferences, camera permission requests, name searches and
 * voucher look-ups, and passes validations to a redemption controller. Preferences are read from
 * and written to the shared stores directly, with no copy kept here. A validation is asynchronous
 * in shape: the call goes out through the controller, whose delegate callbacks first send an
 * analytics label and then call the stored handler. The handler should therefore be set before the
 * first validation, since an answer without one is only tracked.
 */
#include "Source/redemption/Redeem/MTRedeemDataManager.h"

#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/KVVoucherSearch.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/tracking/Tracking.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/CameraAuthorization.h"

namespace {

constexpr const char* kTrackingCategory = "REDEMPTION";
constexpr const char* kValidateResult = "VALIDATE_RESULT";

void sendValidateResult(const char* label) { Tracking::GASendEventWithCategory(kTrackingCategory, kValidateResult, label); }

}  // namespace

// The delegate cannot be set here, because weak_from_this() is still empty during construction.
// The accessor below does it on first use.
MTRedeemDataManager::MTRedeemDataManager() : redemptionController_(std::make_shared<KVRedemptionController>()) {}

// The accessor hands out shared ownership, so the controller may outlive this object and must not
// keep it as delegate.
MTRedeemDataManager::~MTRedeemDataManager() { redemptionController_->setDelegate({}); }

const std::shared_ptr<KVRedemptionController>& MTRedeemDataManager::redemptionController() {
  // Links the delegate only when there is no live one, so a delegate set by someone else stays. If
  // this object is not owned by a shared pointer, the controller is returned without being linked.
  if (redemptionController_->delegate().expired()) {
    std::weak_ptr<MTRedeemDataManager> self = weak_from_this();
    if (!self.expired()) redemptionController_->setDelegate(std::weak_ptr<KVRedemptionControllerDelegate>(self.lock()));
  }
  return redemptionController_;
}

// MARK: Preferences

void MTRedeemDataManager::setRedemptionMode(long mode) { KVConfigurationManager::sharedMananger().setRedemptionMode(mode); }

long MTRedeemDataManager::redemptionMode() { return KVConfigurationManager::sharedMananger().redemptionMode(); }

bool MTRedeemDataManager::isMerchantbyNameEnabled() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  // A missing configuration, user or merchant counts as not enabled.
  return merchant && merchant->byNameEnabledValue();
}

long MTRedeemDataManager::lastKeyboardType() {
  const long stored = KVConfigurationManager::sharedMananger().redemptionKeyboard();
  // Zero means that nothing is stored, so the platform's default applies: 2 with the US API, 1
  // otherwise. Storing 0 thus returns to the default.
  if (stored != 0) return stored;
  return isUSAPI() ? 2 : 1;
}

void MTRedeemDataManager::setKeyboardType(long type) { KVConfigurationManager::sharedMananger().setRedemptionKeyboard(type); }

long MTRedeemDataManager::lastCameraType() {
  return static_cast<long>(KVBasicStore::numberForKey(kLastRedemptionCamera).value_or(0));
}

void MTRedeemDataManager::setCameraType(long type) { KVBasicStore::setNilNumber(type, kLastRedemptionCamera); }

long MTRedeemDataManager::lastScanMode() { return KVConfigurationManager::sharedMananger().redemptionScanMode(); }

void MTRedeemDataManager::setScanMode(long mode) { KVConfigurationManager::sharedMananger().setRedemptionScanMode(mode); }

bool MTRedeemDataManager::autoRedeemWarningShown() { return KVBasicStore::boolForKey(kAutoredeemWarning); }

void MTRedeemDataManager::setAutoRedeemWarningShown(bool shown) {
  KVBasicStore::setNilNumber(foundation::Json(shown), kAutoredeemWarning);
}

// MARK: Camera

void MTRedeemDataManager::requestAccessForVideoMediaType(std::function<void(bool granted)> completion) {
  // The answer may arrive on another thread, so it is posted to the main loop, which also means
  // the completion does not run inside the service's callback. Only the completion is captured, so
  // it still runs if this object has gone.
  services::CameraAuthorization::shared().requestAccessForVideo([completion = std::move(completion)](bool granted) {
    if (!completion) return;
    foundation::RunLoop::main().post([completion, granted] { completion(granted); });
  });
}

// MARK: Vouchers

std::shared_ptr<net::DataTask> MTRedeemDataManager::getVouchersWithQuery(const std::string& query,
                                                                         SearchCompletion completion) {
  auto client = KVAPI::voucherClient();
  if (!client) {
    // Without a client the completion runs before this method returns, so the caller must be ready
    // for an answer before it has seen the null task.
    if (completion) completion(std::nullopt, KVError::errorWithCode(1000));
    return nullptr;
  }
  return client->getVouchersWithQuery(query, std::move(completion));
}

std::shared_ptr<KVVoucher> MTRedeemDataManager::getVoucherWithMainCode(const std::string& mainCode,
                                                                       const std::optional<std::string>& customerCode,
                                                                       std::string* error) {
  // Null has two meanings: with the error text filled in there was no store to search, and with
  // the text untouched no voucher matched.
  if (!contextForCurrentThread()) {
    if (error) *error = "No object store";
    return nullptr;
  }
  store::Predicate predicate = store::Predicate::equal(KVVoucherAttributes::mainCode(), store::Value(mainCode));
  // The customer code narrows the search when given. Without it the first voucher with the main
  // code is returned, even if several share that code.
  if (customerCode) {
    predicate = predicate && store::Predicate::equal(KVVoucherAttributes::secondaryCode(), store::Value(*customerCode));
  }
  return KVVoucher::findFirst(predicate);
}

void MTRedeemDataManager::setVoucherValidationHandler(VoucherHandler handler) {
  voucherValidationHandler_ = std::move(handler);
}

void MTRedeemDataManager::validateVoucherWithMainCode(const std::string& mainCode,
                                                      const std::optional<std::string>& secondaryCode,
                                                      const std::optional<std::string>& dealId) {
  // Goes through the accessor and not the member, because the accessor sets the delegate that
  // brings the answer back.
  redemptionController()->validateVoucherWithMainCode(mainCode, secondaryCode, dealId);
}

// MARK: Answers of the redemption controller

void MTRedeemDataManager::didValidateVoucher(const std::shared_ptr<KVVoucher>& voucher) {
  if (voucher) {
    // The first state that holds gives the label, so a redeemable voucher is reported as VALID
    // without the other two being asked. A voucher in none of these states, or no voucher, sends
    // no label, but the handler is still called.
    if (voucher->isRedeemable()) {
      sendValidateResult("VALID");
    } else if (voucher->isRedeemed()) {
      sendValidateResult("USED");
    } else if (voucher->isExpired()) {
      sendValidateResult("EXPIRED");
    }
  }
  if (voucherValidationHandler_) voucherValidationHandler_(voucher, std::nullopt);
}

void MTRedeemDataManager::didFailValidateVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                                 const foundation::DomainError& error) {
  switch (error.code()) {
    case KVRedemptionController::kDuplicatedCodeErrorCode:
      sendValidateResult("DUPLICATED_CODE");
      break;
    case KVRedemptionController::kDuplicatedCustomerCodeErrorCode:
      sendValidateResult("DUPLICATED_CUST_CODE");
      break;
    case KVRedemptionController::kValidationErrorCode:
      // Error code 1 on the voucher itself means that it does not exist. Another code, or no
      // voucher at all, is reported as VOUCHER_ERROR.
      sendValidateResult(voucher && voucher->errorCode() == 1 ? "NOT_FOUND" : "VOUCHER_ERROR");
      break;
    case KVRedemptionController::kInvalidCodeErrorCode:
      // Refused before any request: no code of ours, not a failure of the network.
      sendValidateResult("NOT_FOUND");
      break;
    default:
      // An unlisted error counts as a network failure only when no voucher came with it.
      if (!voucher) sendValidateResult("NET_ERROR");
      break;
  }
  // The handler gets the voucher together with the error, so a non-null voucher is no sign of
  // success. The missing error is.
  if (voucherValidationHandler_) voucherValidationHandler_(voucher, error);
}

void MTRedeemDataManager::didRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher) {
  // Success is passed on as an empty error, and without a handler the answer is dropped.
  // Redemption answers send no analytics here.
  if (voucherRedeemHandler_) voucherRedeemHandler_(voucher, std::nullopt);
}

void MTRedeemDataManager::didFailRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                               const foundation::DomainError& error) {
  if (voucherRedeemHandler_) voucherRedeemHandler_(voucher, error);
}
