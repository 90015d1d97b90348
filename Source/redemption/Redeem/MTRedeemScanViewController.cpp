/*
 * Reads barcodes with the camera and passes them to the presenter as a main, customer and deal
 * code, each optional. customize() fetches the settings and creates the scanner, viewDidAppear()
 * starts its session and viewWillDisappear() drops it, so code that uses barScanner_ tests it
 * first. A read pauses the session; hideActivityIndicator() resumes it through startScanning().
 * Results, errors and camera problems share one banner, whose place is a single number that
 * viewDidLayoutSubviews() turns into a frame.
 */
#include "Source/redemption/Redeem/MTRedeemScanViewController.h"

#include <algorithm>

#include "Source/redemption/NSStringKolvaneCode.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UILabelStyle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "scanner/KVScanOverlayView.h"
#include "scanner/KXBarcode.h"
#include "scanner/KXScannerController.h"

namespace {

constexpr double kButtonSize = 44;
constexpr double kMargin = 12;
constexpr double kIconSize = 32;

}  // namespace

void MTRedeemScanViewController::registerScene() {
  // The scene is made with make_shared because viewDidLoad() and prepareScanner() call
  // shared_from_this(), which needs an owning shared_ptr.
  ui::Storyboard::registerScene(kStoryboardName, kSceneIdentifier,
                                [] { return std::make_shared<MTRedeemScanViewController>(); });
}

// The list is built on the first call and shared by later ones. A type added here without its own
// branch in scannerController() reaches the presenter as its raw text, as Code 39 and EAN-8 do.
const std::vector<std::string>& MTRedeemScanViewController::scanCodeTypes() {
  static const std::vector<std::string> types = {KXMetadataObjectTypeQRCode, KXMetadataObjectTypeEAN13Code,
                                                 KXMetadataObjectTypeCode128Code, KXMetadataObjectTypeCode39Code,
                                                 KXMetadataObjectTypeEAN8Code};
  return types;
}

void MTRedeemScanViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  auto root = view();
  root->setBackgroundColor(ui::Color::black());
  scannerView_ = std::make_shared<ui::View>(root->bounds());
  scannerView_->setBackgroundColor(ui::Color::black());
  root->addSubview(scannerView_);
  scanOverlayView_ = std::make_shared<KVScanOverlayView>(root->bounds());
  scanOverlayView_->setBackgroundColor(ui::Color::clear());
  // The overlay covers the whole picture, so it must not take the touches meant for what lies
  // beneath it.
  scanOverlayView_->setUserInteractionEnabled(false);
  scannerView_->addSubview(scanOverlayView_);

  helpLabel_ = std::make_shared<ui::Label>();
  helpLabel_->setNumberOfLines(2);
  helpLabel_->setTextAlignment(ui::TextAlignment::Center);
  helpLabel_->setTextColor(ui::Color::white());
  helpLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(15));
  helpLabel_->setBackgroundColor(ui::Color::black().withAlpha(0.45));
  helpLabel_->layer()->setCornerRadius(6);
  helpLabel_->layer()->setMasksToBounds(true);
  // Over the picture but not under the viewfinder's dimming.
  root->addSubview(helpLabel_);

  auto roundButton = [](const char* imageName, const char* accessibility) {
    auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, 0, kButtonSize, kButtonSize));
    button->setImage(ui::Image::named(imageName), ui::ControlState::Normal);
    button->setBackgroundColor(ui::Color::black().withAlpha(0.45));
    button->layer()->setCornerRadius(kButtonSize / 2);
    button->setAccessibilityIdentifier(accessibility);
    return button;
  };
  frontCameraButton_ = roundButton("scan_btn_camera_switch", "redemption_scan_camera");
  frontCameraButton_->setAccessibilityLabel(KVLocalizedString("accessibility_switch_camera"));
  flashButton_ = roundButton("scan_btn_flash", "redemption_scan_flash");
  flashButton_->setAccessibilityLabel(KVLocalizedString("accessibility_flash"));
  root->addSubview(frontCameraButton_);
  scannerView_->addSubview(flashButton_);
  auto self = std::static_pointer_cast<MTRedeemScanViewController>(shared_from_this());
  flashButton_->addTarget(self, &MTRedeemScanViewController::flashAction, ui::ControlEvent::TouchUpInside);
  frontCameraButton_->addTarget(self, &MTRedeemScanViewController::frontCameraAction, ui::ControlEvent::TouchUpInside);

  topMessageView_ = std::make_shared<ui::View>();
  topMessageView_->setBackgroundColor(ui::Color::white());
  topMessageView_->setHidden(true);
  topMessageIcon_ = std::make_shared<ui::ImageView>();
  topMessageIcon_->setContentMode(ui::ContentMode::ScaleAspectFit);
  topMessageLabel_ = std::make_shared<ui::Label>();
  topMessageLabel_->setNumberOfLines(2);
  topMessageView_->addSubview(topMessageIcon_);
  topMessageView_->addSubview(topMessageLabel_);
  root->addSubview(topMessageView_);
}

void MTRedeemScanViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  const ui::Rect bounds = view()->bounds();
  const double w = bounds.size.width, h = bounds.size.height;
  scannerView_->setFrame(bounds);
  scanOverlayView_->setFrame(scannerView_->bounds());
  const double bottom = h - kMargin - kButtonSize;
  frontCameraButton_->setFrame(ui::Rect(kMargin, bottom, kButtonSize, kButtonSize));
  flashButton_->setFrame(ui::Rect(w - kMargin - kButtonSize, bottom, kButtonSize, kButtonSize));
  // What the two buttons and four margins leave, at most 420. A view 320 wide gives 320 - 48 - 88
  // = 184, placed at x = 68, which is 12 past the camera button's end at 56; a very narrow view
  // gives zero instead of a negative width.
  const double helpWidth = std::max(0.0, std::min(w - 4 * kMargin - 2 * kButtonSize, 420.0));
  helpLabel_->setFrame(ui::Rect((w - helpWidth) / 2, bottom, helpWidth, kButtonSize));
  // The banner hangs from the top: its bottom at the constraint's constant.
  topMessageView_->setFrame(ui::Rect(0, topMessageViewBottomConstraint_ - kBannerHeight, w, kBannerHeight));
  topMessageIcon_->setFrame(ui::Rect(kMargin, (kBannerHeight - kIconSize) / 2, kIconSize, kIconSize));
  // Margin, icon, margin: 12 + 32 + 12 = 56, so a view 320 wide leaves 320 - 56 - 12 = 252 for the
  // text.
  const double labelX = 2 * kMargin + kIconSize;
  topMessageLabel_->setFrame(ui::Rect(labelX, 0, std::max(0.0, w - labelX - kMargin), kBannerHeight));
  if (barScanner_) barScanner_->reframeCameraPreview(ui::Application::shared().statusBarOrientation());
}

void MTRedeemScanViewController::localize() {
  helpLabel_->setText(KVLocalizedString("redemption_redemption_scan_place_barcode_inside"));
}

void MTRedeemScanViewController::customize() {
  MTModuleViewController::customize();
  localize();
  // The settings have to come before prepareScanner(), which reads useFrontCamera_ just once, when
  // it creates the scanner.
  if (auto presenter = this->presenter()) presenter->eventUpdateView();
  prepareScanner();
  if (auto presenter = this->presenter()) presenter->eventScanUpdateView();
  // A camera that is there and shows nothing says why, in the banner: not the permission.
  if (const auto problem = barScanner_ ? barScanner_->problem() : std::nullopt) {
    // Only an unreadable picture has a text of its own; any other problem is reported as an
    // unavailable camera.
    const bool picture = *problem == KXCaptureProblem::PictureUnreadable;
    mt_showBanner(KVLocalizedString(picture ? "redemption_scan_picture_unreadable_message"
                                            : "redemption_scan_camera_unavailable_message"),
                  "tablet_ic_error", false);
  }
}

std::optional<std::vector<std::string>> MTRedeemScanViewController::incompatibleFloatingActionButtonOptions() const {
  return std::vector<std::string>{"but_redeem"};
}

void MTRedeemScanViewController::viewDidAppear(bool animated) {
  MTModuleViewController::viewDidAppear(animated);
  if (barScanner_) barScanner_->reframeCameraPreview(ui::Application::shared().statusBarOrientation());
  startScanning();
}

void MTRedeemScanViewController::viewWillDisappear(bool animated) {
  MTModuleViewController::viewWillDisappear(animated);
  // The scanner ends its capture session as it goes.
  barScanner_.reset();
}

void MTRedeemScanViewController::willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation,
                                                                  double duration) {
  MTModuleViewController::willRotateToInterfaceOrientation(orientation, duration);
  scanOverlayView_->setNeedsDisplay();
  std::weak_ptr<MTRedeemScanViewController> weakSelf =
      std::static_pointer_cast<MTRedeemScanViewController>(shared_from_this());
  // The reframing waits until the rotation time has passed, so that it reads the orientation
  // reached. The weak pointer lets the screen go in the meantime, and barScanner_ is tested again
  // because viewWillDisappear() may have dropped it.
  foundation::RunLoop::main().postAfter(duration, [weakSelf] {
    auto self = weakSelf.lock();
    if (self && self->barScanner_) {
      self->barScanner_->reframeCameraPreview(ui::Application::shared().statusBarOrientation());
    }
  });
}

void MTRedeemScanViewController::prepareScanner() {
  if (barScanner_) return;
  // Passed weakly: this controller owns the scanner, and a strong pointer back would keep both
  // alive.
  std::weak_ptr<KXScannerControllerDelegate> delegate =
      std::static_pointer_cast<MTRedeemScanViewController>(shared_from_this());
  barScanner_ = KXScannerController::scannerForCodes(scanCodeTypes(), scannerView_, useFrontCamera_ ? 2 : 1, delegate);
  mt_applyTorch();
}

void MTRedeemScanViewController::mt_applyTorch() {
  if (!barScanner_) return;
  // The button's selected state is the record of what the merchant wants, and hiding the button
  // does not change it: with the torch on, a switch to a camera without one and back lights it
  // again.
  if (barScanner_->currentCameraHasTorch()) {
    flashButton_->setHidden(false);
    barScanner_->torchOn(flashButton_->isSelected());
  } else {
    flashButton_->setHidden(true);
  }
}

void MTRedeemScanViewController::startScanning() {
  if (!barScanner_) return;
  mt_applyTorch();
  barScanner_->resumeSession();
  // The order counts: the button raised last ends above the overlay, while the reverse would leave
  // the overlay drawn over it.
  scannerView_->bringSubviewToFront(scanOverlayView_);
  scannerView_->bringSubviewToFront(flashButton_);
}

void MTRedeemScanViewController::flashAction() {
  // The state flips even without a scanner; mt_applyTorch() passes it on when one is next set up.
  flashButton_->setSelected(!flashButton_->isSelected());
  if (barScanner_) barScanner_->torchOn(flashButton_->isSelected());
}

void MTRedeemScanViewController::frontCameraAction() {
  useFrontCamera_ = !useFrontCamera_;
  if (auto presenter = this->presenter()) presenter->eventUpdateFrontCamera(useFrontCamera_);
  if (barScanner_) {
    // toggleCamera() is not told which camera to use, so it relies on prepareScanner() having
    // started from the same flag and on both flipping together here.
    barScanner_->toggleCamera();
    mt_applyTorch();
  }
}

// MARK: MTRedeemCodeViewProtocol

void MTRedeemScanViewController::useViewSettings(const MTRedeemViewSettingsDO& settings) {
  useFrontCamera_ = settings.frontCamera();
}

void MTRedeemScanViewController::showActivityIndicator() { KXProgressHUD::show(); }

void MTRedeemScanViewController::hideActivityIndicator() {
  // Ends the pause that scannerController() began, so this call must come after failed validations
  // as well as successful ones, or no further code is read.
  startScanning();
  KXProgressHUD::dismiss();
}

void MTRedeemScanViewController::showError(const MTAbstractError& error) {
  mt_showBanner(error.suggestedMessage().value_or(""), "tablet_ic_error", false);
}

void MTRedeemScanViewController::showSuccessMessage() {
  mt_showBanner(KVLocalizedString("redemption_redemption_success"), "tablet_ic_confirmation", true);
}

void MTRedeemScanViewController::mt_hideBanner() {
  // The banner's views exist only once viewDidLoad() has run, and an unloaded screen has no banner
  // to hide.
  if (!isViewLoaded()) return;
  topMessageView_->setHidden(true);
  // At -18 the banner's top is -18 - 64 = -82, so all of it lies above the view.
  topMessageViewBottomConstraint_ = kBannerHiddenConstant;
  view()->setNeedsLayout();
}

void MTRedeemScanViewController::mt_showBanner(const std::string& text, const char* imageName, bool success) {
  // Called for its effect: it loads the view when needed, so that the banner's parts exist for a
  // message that comes early.
  view();
  topMessageViewBottomConstraint_ = kBannerHeight;
  topMessageLabel_->setText(text);
  topMessageIcon_->setImage(ui::Image::named(imageName));
  topMessageView_->layer()->setBorderWidth(1);
  topMessageView_->layer()->setBorderColor(success ? UIColorMerchant::MTKolvaneGreenColor() : UIColorMerchant::MTRedColor());
  if (success) {
    UILabelStyle::applySuccessStyle(*topMessageLabel_);
  } else {
    UILabelStyle::applyErrorStyle(*topMessageLabel_);
  }
  topMessageView_->setHidden(false);
  view()->bringSubviewToFront(topMessageView_);
  // The new place takes effect only through the layout pass, since the frame is computed in
  // viewDidLayoutSubviews().
  view()->setNeedsLayout();
}

// MARK: KXScannerControllerDelegate

void MTRedeemScanViewController::scannerController(KXScannerController& scanner,
                                                   const std::shared_ptr<KXBarcode>& barcode) {
  // Under an alert or notice (the one-time "redeem on scan" notice) the merchant can neither read
  // it nor change the mode yet: the code is ignored and the camera keeps reading, so the next
  // read after it is dismissed follows the mode then chosen.
  if (isCoveredByPresentation()) return;
  // No second code while this one is validated.
  scanner.pauseSession();
  mt_hideBanner();
  if (!barcode) return;
  const std::string& type = barcode->getBarcodeType();
  const std::string& text = barcode->getBarcodeData();
  std::optional<std::string> mainCode;
  std::optional<std::string> customerCode;
  std::optional<std::string> dealId;
  // A QR text may hold several codes, taken in the order main, customer, deal. Two codes fill the
  // first two and leave dealId empty; an empty list leaves all three empty, and a fourth is
  // ignored.
  if (type == KXMetadataObjectTypeQRCode) {
    const auto codes = NSStringKolvaneCode::codesForQRCode(text);
    if (codes.size() > 0) mainCode = codes[0];
    if (codes.size() > 1) customerCode = codes[1];
    if (codes.size() > 2) dealId = codes[2];
  } else if (type == KXMetadataObjectTypeEAN13Code) {
    mainCode = NSStringKolvaneCode::codeForEAN13(text);
  } else if (type == KXMetadataObjectTypeCode128Code) {
    mainCode = NSStringKolvaneCode::codeForCode128(text);
  } else {
    mainCode = text;
  }
  auto presenter = this->presenter();
  if (!presenter) return;
  // All three, even when none, so that no value of an earlier code survives.
  presenter->eventUpdateTemporaryMainCode(mainCode);
  presenter->eventUpdateTemporaryCustomerCode(customerCode);
  presenter->eventUpdateTemporaryDealId(dealId);
  // Takes no arguments, so the three values must be stored before it. The session was paused
  // earlier, so a hideActivityIndicator() that comes during this call still resumes it.
  presenter->eventValidateTemporaryCodes();
}
