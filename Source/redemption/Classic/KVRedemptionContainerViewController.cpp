/*
 * Drives one redemption from the code to the result screen. A child hands its code to
 * validateMainCode(), the controller answers through the delegate methods, and a validated voucher
 * is either redeemed at once or shown on a valid or invalid screen. The mode in the shared
 * configuration decides which child appears, and it is written back to code entry when scanning
 * cannot start. The temp codes carry what was entered across duplicate prompts. The spinner put up
 * before each request is taken down first thing in each answer.
 */
#include "Source/redemption/Classic/KVRedemptionContainerViewController.h"

#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Classic/KVCameraRedemptionViewController.h"
#include "Source/redemption/Classic/KVRedemptionErrorAlert.h"
#include "Source/redemption/Classic/KVTextRedemptionViewController.h"
#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"
#include "Source/redemption/Classic/KVValidatedViewController.h"
#include "Source/redemption/KVRedemptionController.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/CameraAuthorization.h"
#include "platform/services/CrashReporter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace {

KVConfigurationManager& configuration() { return KVConfigurationManager::sharedMananger(); }

void track(const std::string& action, const std::optional<std::string>& label) {
  Tracking::GASendEventWithCategory("REDEMPTION", action, label);
}

// The code does not exist: the voucher says so, or, refused before asking, the error does.
bool isNotFound(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) {
  // A voucher, when there is one, decides alone, even if the error's underlying code is 1. Without
  // a voucher and without an underlying error the answer is false, which is tracked as
  // VOUCHER_ERROR.
  if (voucher) return voucher->errorCode() == 1;
  const auto underlying = error.underlyingError();
  return underlying && underlying->code() == 1;
}

}  // namespace

KVRedemptionContainerViewController::KVRedemptionContainerViewController(bool isAddingVoucher)
    : redemptionController_(std::make_shared<KVRedemptionController>()), isAddingVoucher_(isAddingVoucher) {}

KVRedemptionContainerViewController::~KVRedemptionContainerViewController() {
  // The exit is posted only if viewDidLoad() has posted the start, so a controller that never
  // loaded its view leaves no unmatched exit.
  if (flowStarted_) MTNotificationManager::postRedemptionFlowExited();
}

void KVRedemptionContainerViewController::viewDidLoad() {
  KVContainerViewController::viewDidLoad();
  redemptionController_->setDelegate(sharedAs<KVRedemptionContainerViewController>());
  // The handlers hold the controller weakly. It keeps the mode button in a member, so a strong
  // pointer in the button's handler would form a cycle, and the destructor, which posts the exit,
  // would not run.
  std::weak_ptr<KVRedemptionContainerViewController> weak = sharedAs<KVRedemptionContainerViewController>();
  navigationItem()->setBackBarButtonItem(nullptr);
  auto back = ui::BarButtonItem::withImage(ui::Image::named("Caret-back"), ui::BarButtonItemStyle::Plain,
                                           [weak](ui::BarButtonItem&) {
                                             if (auto self = weak.lock()) self->backAction();
                                           });
  back->setImageInsets({4, -8, 0, 0});
  back->setAccessibilityLabel(KVLocalizedString("accessibility_back"));
  navigationItem()->setLeftBarButtonItem(back);
  modeButton_ = ui::BarButtonItem::withImage(ui::Image::named("ic-keypad"), ui::BarButtonItemStyle::Plain,
                                             [weak](ui::BarButtonItem&) {
                                               if (auto self = weak.lock()) self->swapAction();
                                             });
  // The key itself, not its text: automation finds the button by it.
  modeButton_->setAccessibilityLabel("redemption_mode_swap");
  navigationItem()->setRightBarButtonItem(modeButton_);
  addUnwindAction(kUnwindAction, [weak](ui::StoryboardSegue&) {
    if (auto self = weak.lock()) self->unwindToRedemption();
  });
  flowStarted_ = true;
  MTNotificationManager::postRedemptionFlowStrated();
}

void KVRedemptionContainerViewController::customize() {
  KVContainerViewController::customize();
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
  // Any value but kCodeMode goes the scan way. With a mode of 0 and the camera allowed,
  // prepareForScan() finds 0 instead of 1, stores kCodeMode (2) and opens the code entry.
  if (configuration().redemptionMode() == kCodeMode) {
    prepareForCode();
  } else {
    prepareForScan();
  }
}

void KVRedemptionContainerViewController::unwindToRedemption() {
  fillData();
  localize();
  customize();
}

// MARK: Modes

bool KVRedemptionContainerViewController::cameraAuthCheck() {
  using Status = services::CameraAuthorizationStatus;
  auto& camera = services::CameraAuthorization::shared();
  switch (camera.statusForVideo()) {
    case Status::Authorized:
      return true;
    // Answers false while the permission is being asked for, so prepareForScan() shows the code
    // entry in the meantime; a later grant brings the camera, a refusal changes nothing.
    case Status::NotDetermined: {
      std::weak_ptr<KVRedemptionContainerViewController> weak = sharedAs<KVRedemptionContainerViewController>();
      camera.requestAccessForVideo([weak](bool granted) {
        if (!granted) return;
        foundation::RunLoop::main().post([weak] {
          auto self = weak.lock();
          if (!self) return;
          // prepareForScan() stored kCodeMode when this check returned false. Without setting the
          // mode back, the second pass would fail its mode test and stay in code entry despite the
          // grant.
          configuration().setRedemptionMode(kScanMode);
          self->prepareForScan();
        });
      });
      return false;
    }
    default: {
      // Said once while the screen is open; a dismissed error alert or a return from a result
      // screen does not bring it back (the mode button does: the merchant asked for the camera).
      if (cameraAlertShown_) return false;
      cameraAlertShown_ = true;
      // No camera at all is said as such: there is no permission to give.
      const bool present = camera.hasCamera();
      auto alert = Alert::initWithTitle(
          KVLocalizedString(present ? "redemption_scan_camera_no_auth_title" : "redemption_scan_no_camera_title"),
          KVLocalizedString(present ? "redemption_scan_camera_no_auth_message" : "redemption_scan_no_camera_message"),
          KVLocalizedString("general_general_dismiss"));
      alert->showFrom(sharedAs<ui::ViewController>());
      return false;
    }
  }
}

// Opens or resumes the camera, or falls back to code entry. Both conditions must hold: with mode 2
// and an authorized camera the test still fails and the call ends in prepareForCode().
void KVRedemptionContainerViewController::prepareForScan() {
  if (cameraAuthCheck() && configuration().redemptionMode() == kScanMode) {
    if (auto camera = childIfCameraRedemption()) {
      camera->startScanning();
      return;
    }
    view()->setBackgroundColor(UIColorMerchant::MTDarkGrayColor());
    setTitle(KVLocalizedString("redemption_navigation_scan"));
    // The button shows where a press leads: the keypad while scanning, the camera during code
    // entry. It is null until viewDidLoad() has made it.
    if (modeButton_) modeButton_->setImage(ui::Image::named("ic-keypad"));
    performSegueFromSelfWithIdentifier(kCameraSegue, {});
    return;
  }
  // The mode is stored first, since prepareForCode() returns at once unless it is kCodeMode. The
  // fallback cannot loop, as prepareForCode() does not call back here.
  configuration().setRedemptionMode(kCodeMode);
  prepareForCode();
}

void KVRedemptionContainerViewController::prepareForCode() {
  if (configuration().redemptionMode() != kCodeMode) return;
  if (auto text = childIfTextRedemption()) {
    if (auto field = text->securityCodeTextField()) field->becomeFirstResponder();
    return;
  }
  view()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  setTitle(KVLocalizedString("redemption_navigation_code"));
  if (modeButton_) modeButton_->setImage(ui::Image::named("ic-camera"));
  performSegueFromSelfWithIdentifier(kTextSegue, {});
}

void KVRedemptionContainerViewController::swapAction() {
  // The child on screen decides the direction, not the stored mode. With no child yet, the press
  // leads to code entry.
  if (auto text = childIfTextRedemption()) {
    track("MODE_CLICK", "TO_SCAN");
    text->trackDropOffSwitch();
    // Lets the camera alert appear again for this press. If access is denied, the mode goes to 1
    // and back to 2 in prepareForScan(), and the code entry, still the child, regains the focus.
    cameraAlertShown_ = false;
    configuration().setRedemptionMode(kScanMode);
    prepareForScan();
  } else {
    track("MODE_CLICK", "TO_CODE_OR_NAME");
    configuration().setRedemptionMode(kCodeMode);
    prepareForCode();
  }
}

void KVRedemptionContainerViewController::backAction() {
  if (auto text = childIfTextRedemption()) text->trackDropOffSwitch();
  if (isSafePushPop()) {
    if (auto navigation = navigationController()) navigation->popViewController(true);
  }
}

// The last child counts as the one on screen. The result is null when there is no child or when it
// is of another kind, so callers use it both as a test and as a pointer.
std::shared_ptr<KVTextRedemptionViewController> KVRedemptionContainerViewController::childIfTextRedemption() const {
  const auto children = childViewControllers();
  return children.empty() ? nullptr : std::dynamic_pointer_cast<KVTextRedemptionViewController>(children.back());
}

std::shared_ptr<KVCameraRedemptionViewController> KVRedemptionContainerViewController::childIfCameraRedemption() const {
  const auto children = childViewControllers();
  return children.empty() ? nullptr : std::dynamic_pointer_cast<KVCameraRedemptionViewController>(children.back());
}

// MARK: Validation

void KVRedemptionContainerViewController::validateMainCode(const std::string& mainCode,
                                                           const std::optional<std::string>& secondaryCode,
                                                           const std::optional<std::string>& dealId) {
  KXProgressHUD::show();
  if (auto text = childIfTextRedemption()) {
    if (auto field = text->securityCodeTextField()) field->resignFirstResponder();
  }
  // Kept because a duplicate answer asks for one more code, and the repeated validation needs the
  // main code again.
  tempMainCode_ = mainCode;
  // Redeem or only verify is decided now, by the switch as it stands at this scan.
  redeemThisScan_ = autoRedeem();
  redemptionController_->validateVoucherWithMainCode(mainCode, secondaryCode, dealId);
}

bool KVRedemptionContainerViewController::autoRedeem() const {
  auto camera = childIfCameraRedemption();
  return camera && camera->autoRedeem();
}

void KVRedemptionContainerViewController::redeemVoucher(const std::shared_ptr<KVVoucher>& voucher) {
  KXProgressHUD::show();
  redemptionController_->redeemVoucher(voucher);
}

void KVRedemptionContainerViewController::clearTempCodes() {
  tempMainCode_.reset();
  tempCustomerCode_.reset();
  tempDealId_.reset();
}

// The first match wins, so a voucher that is redeemable and also expired counts as VALID. One that
// is none of the three sends no event.
void KVRedemptionContainerViewController::trackValidationResult(const KVVoucher& voucher) {
  if (voucher.isRedeemable()) {
    track("VALIDATE_RESULT", "VALID");
  } else if (voucher.isRedeemed()) {
    track("VALIDATE_RESULT", "USED");
  } else if (voucher.isExpired()) {
    track("VALIDATE_RESULT", "EXPIRED");
  }
}

void KVRedemptionContainerViewController::didValidateVoucher(const std::shared_ptr<KVVoucher>& voucher) {
  KXProgressHUD::dismiss();
  // Codes typed for this voucher must not be joined to the next one. A null voucher still gets
  // this cleanup, but no event and no screen.
  clearTempCodes();
  if (voucher) trackValidationResult(*voucher);
  showValidatedViewController(voucher);
}

void KVRedemptionContainerViewController::showValidatedViewController(const std::shared_ptr<KVVoucher>& voucher) {
  if (!navigationController()) {
    services::CrashReporter::shared().log(
        "-[KVRedemptionContainerViewController showValidatedViewController:]", __LINE__,
        "Warning: we tried to push voucher viewcontroller from redemption not in a navigation stack");
    return;
  }
  if (!voucher) return;
  const long mode = configuration().redemptionMode();
  // Redeeming without a further look is for plain cases only: payment errors and expired but
  // redeemable vouchers go to a screen first. Each wish counts only in its own mode: quickRedeem_
  // does nothing in mode 1, and a redeemThisScan_ left true by a scan does nothing in mode 2.
  if (voucher->isRedeemable() && !voucher->isPaymentError() && !voucher->isExpiredButRedeemable() &&
      ((quickRedeem_ && mode == kCodeMode) || (redeemThisScan_ && mode == kScanMode))) {
    track("REDEEM_CLICK", "QUICK_REDEEM");
    redeemVoucher(voucher);
    // Cleared here and after the push below: the wish covers one voucher and must not carry over
    // to the next code.
    quickRedeem_ = false;
    return;
  }
  // A redeemable voucher with a payment error takes the invalid screen; an expired one that still
  // counts as redeemable takes the valid one.
  const char* segue = voucher->isRedeemable() && !voucher->isPaymentError() ? kValidSegue : kInvalidSegue;
  if (isSafePushPop()) {
    performSegueFromSelfWithIdentifier(segue, [voucher](const std::shared_ptr<ui::ViewController>& destination,
                                                         const std::optional<foundation::DomainError>&) {
      if (auto screen = std::dynamic_pointer_cast<KVValidatedViewController>(destination)) screen->setVoucher(voucher);
    });
  }
  quickRedeem_ = false;
}

void KVRedemptionContainerViewController::didFailValidateVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                                                 const foundation::DomainError& error) {
  KXProgressHUD::dismiss();
  switch (error.code()) {
    // Duplicates are questions, not errors: the temp codes stay, since the prompt's answer is sent
    // together with them, and no error alert appears.
    case KVRedemptionController::kDuplicatedCodeErrorCode:
      track("VALIDATE_RESULT", "DUPLICATED_CODE");
      kv_promptForDuplicate(true);
      return;
    case KVRedemptionController::kDuplicatedCustomerCodeErrorCode:
      track("VALIDATE_RESULT", "DUPLICATED_CUST_CODE");
      kv_promptForDuplicate(false);
      return;
    case KVRedemptionController::kValidationErrorCode:
      track("VALIDATE_RESULT", isNotFound(voucher, error) ? "NOT_FOUND" : "VOUCHER_ERROR");
      clearTempCodes();
      presentError(error);
      return;
    default:
      if (!voucher) track("VALIDATE_RESULT", "NET_ERROR");
      presentError(error);
      return;
  }
}

// Asks for one more code and validates again. If main code A is ambiguous, the first prompt (true)
// stores B and sends A and B without a deal; if that is still ambiguous, the second prompt (false)
// stores C and sends A, B and C. Earlier answers therefore have to stay in the members between the
// prompts.
void KVRedemptionContainerViewController::kv_promptForDuplicate(bool customerCode) {
  std::weak_ptr<KVRedemptionContainerViewController> weak = sharedAs<KVRedemptionContainerViewController>();
  auto alert = Alert::initWithTitle(
      KVLocalizedString("general_error_general_error_duplicated_code"),
      KVLocalizedString(customerCode ? "redemption_redemption_enter_customer_code" : "redemption_redemption_enter_deal_id"),
      ui::AlertControllerStyle::Alert, true, {}, false, KVLocalizedString("general_general_cancel"), {},
      std::vector<std::string>{KVLocalizedString("general_general_ok")},
      [weak, customerCode](long, const std::string& text) {
        auto self = weak.lock();
        if (!self) return;
        if (customerCode) {
          self->tempCustomerCode_ = text;
        } else {
          self->tempDealId_ = text;
        }
        self->validateMainCode(self->tempMainCode_.value_or(""), self->tempCustomerCode_, self->tempDealId_);
      });
  alert->showFrom(sharedAs<ui::ViewController>());
}

// MARK: Redemption

void KVRedemptionContainerViewController::didRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher) {
  KXProgressHUD::dismiss();
  kv_continueRedemptionOfVoucher(voucher, KVValidatedBillUpdateViewController::Record::kThisPress);
}

void KVRedemptionContainerViewController::didFailRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                                               const foundation::DomainError& error) {
  KXProgressHUD::dismiss();
  if (KVRedemptionController::isUnclearRedemption(error)) {
    // Redeemed, though not shown to be by this press: what the record holds first.
    std::weak_ptr<KVRedemptionContainerViewController> weak = sharedAs<KVRedemptionContainerViewController>();
    KVRedemptionErrorAlert::present(*this, error, [weak, voucher] {
      if (auto self = weak.lock()) self->kv_continueRedemptionOfVoucher(voucher, KVValidatedBillUpdateViewController::Record::kUnclear);
    });
    return;
  }
  if (KVRedemptionController::wasRedeemedBefore(voucher, error)) {
    kv_continueRedemptionOfVoucher(voucher, KVValidatedBillUpdateViewController::Record::kRedeemedBefore);
    return;
  }
  presentError(error);
}

// Shared end of the three outcomes that count as redeemed. `record` tells the bill update screen
// which one it was: by this press, unclear, or redeemed before.
void KVRedemptionContainerViewController::kv_continueRedemptionOfVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                      KVValidatedBillUpdateViewController::Record record) {
  if (!isSafePushPop()) return;
  performSegueFromSelfWithIdentifier(
      kRedeemSegue, [voucher, record](const std::shared_ptr<ui::ViewController>& destination,
                                               const std::optional<foundation::DomainError>&) {
        if (auto screen = std::dynamic_pointer_cast<KVValidatedBillUpdateViewController>(destination)) {
          screen->setVoucher(voucher);
          screen->setRecord(record);
        }
      });
}

void KVRedemptionContainerViewController::presentError(const foundation::DomainError& error) {
  // An error ends the quick wish; left set, it could redeem the next code without a stop.
  quickRedeem_ = false;
  std::weak_ptr<KVRedemptionContainerViewController> weak = sharedAs<KVRedemptionContainerViewController>();
  KVRedemptionErrorAlert::present(*this, error, [weak] {
    // In code mode this lands in the code entry, through the fallback in prepareForScan(), and its
    // field gets the focus back.
    if (auto self = weak.lock()) self->prepareForScan();
  });
}
