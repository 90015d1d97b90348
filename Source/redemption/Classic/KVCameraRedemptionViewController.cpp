/*
 * Runs the camera page: it creates a scanner, draws the viewfinder controls over the preview and
 * passes each decoded code to the parent container. Setup in customize prepares the scanner, reads
 * its torch and picks the scan mode, after which the notices are shown. The scanner lives until
 * the page disappears, and startScanning makes another when the page returns. The switch handler
 * and hideScanModeSwitch keep autoRedeem_ and the help text in step, while the flash button's
 * selected state records the wanted torch state across scanners.
 */
#include "Source/redemption/Classic/KVCameraRedemptionViewController.h"

#include "Source/redemption/Classic/KVAutoRedeemSwitch.h"
#include "Source/redemption/Classic/KVRedemptionContainerViewController.h"
#include "Source/redemption/NSStringKolvaneCode.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"
#include "scanner/KVScanOverlayView.h"
#include "scanner/KXBarcode.h"
#include "scanner/KXScannerController.h"
#include "scanner/capture/KXMetadataObject.h"

namespace {

// These are the values saved in the configuration. They differ from the switch's segment indexes,
// where verify is 0 and redeem is 1, so the two must be translated and not mixed.
constexpr long kScanModeRedeem = 1;
constexpr long kScanModeVerify = 2;

KVConfigurationManager& configuration() { return KVConfigurationManager::sharedMananger(); }

}  // namespace

void KVCameraRedemptionViewController::loadView() {
  KVViewController::loadView();
  auto root = view();
  root->setBackgroundColor(ui::Color::black());
  scannerView_ = std::make_shared<ui::View>(root->bounds());
  scannerView_->setBackgroundColor(ui::Color::black());
  root->addSubview(scannerView_);
  scanOverlayView_ = std::make_shared<KVScanOverlayView>(root->bounds());
  scanOverlayView_->setBackgroundColor(ui::Color::clear());
  // The overlay covers the whole preview, so it must let touches through.
  scanOverlayView_->setUserInteractionEnabled(false);
  scannerView_->addSubview(scanOverlayView_);
  helpLabel_ = std::make_shared<ui::Label>();
  helpLabel_->setNumberOfLines(2);
  helpLabel_->setTextAlignment(ui::TextAlignment::Center);
  helpLabel_->setTextColor(ui::Color::white());
  helpLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(15));
  scannerView_->addSubview(helpLabel_);
  flashButton_ = std::make_shared<ui::Button>(ui::Rect{}, ui::ButtonType::Custom);
  flashButton_->setAccessibilityIdentifier("redemption_flash");
  flashButton_->setImage(ui::Image::named("scan_btn_flash"));
  flashButton_->setAccessibilityLabel(KVLocalizedString("accessibility_flash"));
  scannerView_->addSubview(flashButton_);
  scanModeSwitch_ = KVAutoRedeemSwitch::create({0, 0, 220, 34});
  scanModeSwitch_->setAccessibilityIdentifier("redemption_scan_mode");
  scannerView_->addSubview(scanModeSwitch_);
  // The button is held by this controller, so its handler keeps a weak pointer to avoid an
  // ownership cycle.
  std::weak_ptr<KVCameraRedemptionViewController> weak = sharedAs<KVCameraRedemptionViewController>();
  flashButton_->addTarget(
      this,
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->flashAction();
      },
      ui::ControlEvent::TouchUpInside);
}

void KVCameraRedemptionViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  std::weak_ptr<KVCameraRedemptionViewController> weak = sharedAs<KVCameraRedemptionViewController>();
  // A choice here is saved for later visits and also changes the help text and autoRedeem_
  // together. This is the one place where autoRedeem_ becomes true.
  scanModeSwitch_->setPressedHandler([weak](int index) {
    auto self = weak.lock();
    if (!self) return;
    if (index == KVAutoRedeemSwitch::kRedeemIndex) {
      configuration().setRedemptionScanMode(kScanModeRedeem);
      self->helpLabel_->setText(KVLocalizedString("redemption_redemption_scan_place_barcode_inside_auto_redeem"));
      self->autoRedeem_ = true;
    } else if (index == KVAutoRedeemSwitch::kVerifyIndex) {
      configuration().setRedemptionScanMode(kScanModeVerify);
      self->helpLabel_->setText(KVLocalizedString("redemption_redemption_scan_place_barcode_inside"));
      self->autoRedeem_ = false;
    }
  });
}

void KVCameraRedemptionViewController::viewDidLayoutSubviews() {
  KVViewController::viewDidLayoutSubviews();
  const ui::Rect bounds = view()->bounds();
  scannerView_->setFrame(bounds);
  scanOverlayView_->setFrame(scannerView_->bounds());
  // Centred and rounded to a whole point: a width of 375 gives 77.5, which becomes 78. The switch
  // keeps getting a frame even after it was taken off the screen.
  scanModeSwitch_->setFrame({std::round((bounds.width() - 220) / 2), 20, 220, 34});
  // A view narrower than 40 points would give a negative width, hence the lower bound of 0.
  helpLabel_->setFrame({20, bounds.height() - 110, std::max(0.0, bounds.width() - 40), 44});
  flashButton_->setFrame({bounds.width() - 56, bounds.height() - 60, 44, 44});
  if (barScanner_) barScanner_->reframeCameraPreview(ui::Application::shared().statusBarOrientation());
}

std::shared_ptr<KVRedemptionContainerViewController> KVCameraRedemptionViewController::container() const {
  // Null when there is no parent or the parent is another kind of controller; callers must check.
  return std::dynamic_pointer_cast<KVRedemptionContainerViewController>(parentViewController());
}

void KVCameraRedemptionViewController::customize() {
  KVViewController::customize();
  // The scanner has to exist before its torch can be asked about; without one, hasTorch_ is false
  // and the flash button is hidden.
  prepareScanner();
  hasTorch_ = barScanner_ && barScanner_->currentCameraHasTorch();
  if (!hasTorch_) flashButton_->setHidden(true);
  auto parent = container();
  const bool adding = parent && parent->isAddingVoucher();
  if (configuration().isUSAPI() && !adding) {
    const long mode = configuration().redemptionScanMode();
    // A saved mode of 0 selects redeem just as 1 does. A value other than 0, 1 or 2 selects no
    // segment.
    if (mode == kScanModeRedeem || mode == 0) {
      scanModeSwitch_->selectIndex(KVAutoRedeemSwitch::kRedeemIndex, false);
    } else if (mode == kScanModeVerify) {
      scanModeSwitch_->selectIndex(KVAutoRedeemSwitch::kVerifyIndex, false);
    }
  } else {
    hideScanModeSwitch();
  }
  // This must follow the choice of mode above, because the notice depends on autoRedeem_.
  showAutoredeemWarning();
  showCameraProblem();
}

void KVCameraRedemptionViewController::showCameraProblem() {
  const auto problem = barScanner_ ? barScanner_->problem() : std::nullopt;
  if (!problem || cameraProblemShown_) return;
  // Once per showing of the camera; the log has the cause.
  cameraProblemShown_ = true;
  // Any problem other than an unreadable picture is reported as the camera being unavailable.
  const bool picture = *problem == KXCaptureProblem::PictureUnreadable;
  foundation::Log::warning(picture ? "the camera's picture cannot be read" : "the camera cannot be opened");
  auto alert = Alert::initWithTitle(
      KVLocalizedString(picture ? "redemption_scan_picture_unreadable_title" : "redemption_scan_camera_unavailable_title"),
      KVLocalizedString(picture ? "redemption_scan_picture_unreadable_message" : "redemption_scan_camera_unavailable_message"),
      KVLocalizedString("general_general_dismiss"));
  alert->showFrom(sharedAs<ui::ViewController>());
}

void KVCameraRedemptionViewController::hideScanModeSwitch() {
  // The switch leaves the screen but the pointer stays valid, so layout can still use it and
  // startScanning tests its superview. The saved scan mode is left alone.
  scanModeSwitch_->removeFromSuperview();
  helpLabel_->setText(KVLocalizedString("redemption_redemption_scan_place_barcode_inside"));
  autoRedeem_ = false;
}

void KVCameraRedemptionViewController::prepareScanner() {
  // Both customize and startScanning call this, so an existing scanner is kept rather than
  // replaced.
  if (barScanner_) return;
  static const std::vector<std::string> types = {KXMetadataObjectTypeQRCode, KXMetadataObjectTypeEAN13Code,
                                                 KXMetadataObjectTypeCode128Code, KXMetadataObjectTypeCode39Code,
                                                 KXMetadataObjectTypeEAN8Code};
  // This controller owns the scanner, so the scanner gets a weak pointer back to it.
  std::weak_ptr<KXScannerControllerDelegate> delegate =
      std::static_pointer_cast<KXScannerControllerDelegate>(sharedAs<KVCameraRedemptionViewController>());
  barScanner_ = KXScannerController::scannerForCodes(types, scannerView_, 0, delegate);
}

void KVCameraRedemptionViewController::showAutoredeemWarning() {
  if (!autoRedeem_ || KVBasicStore::boolForKey(kAutoredeemWarning)) return;
  // Recorded before the alert is shown, so it appears once across visits. While redeem on scan is
  // off nothing is recorded, and the notice remains due.
  KVBasicStore::setNilNumber(foundation::Json(true), kAutoredeemWarning);
  auto alert = Alert::initWithTitle(KVLocalizedString("redemption_auto_redeem_message_header_us"),
                                    KVLocalizedString("redemption_auto_redeem_message_us"),
                                    KVLocalizedString("general_general_dismiss"));
  alert->showFrom(sharedAs<ui::ViewController>());
}

void KVCameraRedemptionViewController::viewDidAppear(bool animated) {
  KVViewController::viewDidAppear(animated);
  if (barScanner_) barScanner_->reframeCameraPreview(ui::Application::shared().statusBarOrientation());
  startScanning();
}

void KVCameraRedemptionViewController::viewWillDisappear(bool animated) {
  KVViewController::viewWillDisappear(animated);
  // The scanner ends its session as it goes; the next appearance makes a new one.
  barScanner_.reset();
  // Lets a camera problem be reported again the next time the page is set up.
  cameraProblemShown_ = false;
}

void KVCameraRedemptionViewController::startScanning() {
  // Needed on a return to the page, since viewWillDisappear dropped the earlier scanner.
  if (!barScanner_) prepareScanner();
  if (!barScanner_) return;
  barScanner_->resumeSession();
  // A new scanner knows nothing of the flash button, so the torch is set again from the button's
  // selected state.
  if (hasTorch_) barScanner_->torchOn(flashButton_->isSelected());
  // The controls are raised above whatever lies in scannerView_, the later ones over the earlier
  // ones.
  scannerView_->bringSubviewToFront(scanOverlayView_);
  scannerView_->bringSubviewToFront(helpLabel_);
  scannerView_->bringSubviewToFront(flashButton_);
  if (scanModeSwitch_->superview()) scannerView_->bringSubviewToFront(scanModeSwitch_);
}

void KVCameraRedemptionViewController::flashAction() {
  // The button flips first and the torch follows it. With no scanner the choice is still kept, and
  // startScanning applies it.
  flashButton_->setSelected(!flashButton_->isSelected());
  if (barScanner_) barScanner_->torchOn(flashButton_->isSelected());
}

void KVCameraRedemptionViewController::touchesBegan(const ui::Touch& touch) {
  KVViewController::touchesBegan(touch);
  // The touch is located in the root view, but the scanner works on scannerView_, so the point is
  // converted first.
  const ui::Point point = view()->convertPointTo(touch.locationInView(view().get()), scannerView_.get());
  if (barScanner_) barScanner_->focusOnPoint(point);
}

void KVCameraRedemptionViewController::scannerController(KXScannerController& scanner,
                                                         const std::shared_ptr<KXBarcode>& barcode) {
  // Under an alert or notice (the one-time "redeem on scan" notice) the merchant can neither read
  // it nor change the mode yet: the code is ignored and the camera keeps reading, so the next
  // read after it is dismissed follows the mode then chosen.
  if (isCoveredByPresentation()) return;
  // Reading stops before the code is handed on, so a code held in view is not validated over and
  // over. Nothing in this method starts it again.
  scanner.pauseSession();
  if (!barcode) return;
  const std::string& type = barcode->getBarcodeType();
  const std::string& text = barcode->getBarcodeData();
  std::string label = "OTHER";
  // EAN-8 and Code 39 keep this value: their text goes on unchanged, under the label OTHER.
  std::optional<std::string> main = text;
  std::optional<std::string> customer;
  std::optional<std::string> deal;
  if (type == KXMetadataObjectTypeQRCode) {
    label = "QR";
    // A QR code can carry up to three parts in fixed order: main, customer, deal. With two parts
    // the deal stays empty; with none, main is empty too, and parts after the third are ignored.
    const auto codes = NSStringKolvaneCode::codesForQRCode(text);
    main = codes.empty() ? std::nullopt : std::optional<std::string>(codes[0]);
    if (codes.size() >= 2) customer = codes[1];
    if (codes.size() >= 3) deal = codes[2];
  } else if (type == KXMetadataObjectTypeEAN13Code) {
    label = "EAN13";
    main = NSStringKolvaneCode::codeForEAN13(text);
  } else if (type == KXMetadataObjectTypeCode128Code) {
    label = "CODE128";
    main = NSStringKolvaneCode::codeForCode128(text);
  }
  // Counted for every code that gets this far, before the container has judged it.
  Tracking::GASendEventWithCategory("REDEMPTION", "CODE_SCANNED", label, 0);
  // A main code that could not be extracted is passed as an empty string, so the container still
  // gets the call and has to deal with it.
  if (auto parent = container()) parent->validateMainCode(main.value_or(""), customer, deal);
}
