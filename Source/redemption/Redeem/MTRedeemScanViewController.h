#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Redeem/MTRedeemCodeViewProtocol.h"
#include "Source/redemption/Redeem/MTRedeemPresenterProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "scanner/KXScannerControllerDelegate.h"

class KVScanOverlayView;
class KXScannerController;

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace ui

// The redeem module's camera screen: the camera picture under the viewfinder, a help text, the
// torch and camera buttons, and a banner with the result of the last code read. Each code read
// pauses the camera and goes to the presenter for validation as its main code, customer code
// and deal; the end of the validation starts the camera again.
class MTRedeemScanViewController : public MTModuleViewController<MTRedeemPresenterProtocol>,
                                   public MTRedeemCodeViewProtocol,
                                   public KXScannerControllerDelegate {
 public:
  static constexpr const char* kStoryboardName = "MTRedeem";
  static constexpr const char* kSceneIdentifier = "sb_redeemScanView";
  // Where the banner's bottom sits while it is out of sight.
  static constexpr double kBannerHiddenConstant = -18;
  static constexpr double kBannerHeight = 64;

  // The screen as a scene of the redeem storyboard, for the container's scan segue.
  static void registerScene();
  // The code types read, in this order: QR, EAN-13, Code 128, Code 39, EAN-8.
  static const std::vector<std::string>& scanCodeTypes();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;
  bool prefersFloatingActionViewHidden() const override { return false; }
  std::optional<std::vector<std::string>> incompatibleFloatingActionButtonOptions() const override;

  void flashAction();
  void frontCameraAction();

  // MTRedeemCodeViewProtocol
  void useViewSettings(const MTRedeemViewSettingsDO& settings) override;
  void showActivityIndicator() override;
  void hideActivityIndicator() override;
  void showError(const MTAbstractError& error) override;
  void showSuccessMessage() override;

  // KXScannerControllerDelegate
  void scannerController(KXScannerController& scanner, const std::shared_ptr<KXBarcode>& barcode) override;

  const std::shared_ptr<KXScannerController>& barScanner() const { return barScanner_; }
  bool useFrontCamera() const { return useFrontCamera_; }
  std::shared_ptr<ui::View> scannerView() const { return scannerView_; }
  std::shared_ptr<KVScanOverlayView> scanOverlayView() const { return scanOverlayView_; }
  std::shared_ptr<ui::Label> helpLabel() const { return helpLabel_; }
  std::shared_ptr<ui::Button> flashButton() const { return flashButton_; }
  std::shared_ptr<ui::Button> frontCameraButton() const { return frontCameraButton_; }
  std::shared_ptr<ui::View> topMessageView() const { return topMessageView_; }
  std::shared_ptr<ui::Label> topMessageLabel() const { return topMessageLabel_; }
  std::shared_ptr<ui::ImageView> topMessageIcon() const { return topMessageIcon_; }
  double topMessageViewBottomConstraint() const { return topMessageViewBottomConstraint_; }

 private:
  void prepareScanner();
  void startScanning();
  // The torch follows the flash button, or the button goes when the camera has no torch.
  void mt_applyTorch();
  void mt_hideBanner();
  void mt_showBanner(const std::string& text, const char* imageName, bool success);

  std::shared_ptr<KXScannerController> barScanner_;
  bool useFrontCamera_ = false;
  std::shared_ptr<ui::View> scannerView_;
  std::shared_ptr<KVScanOverlayView> scanOverlayView_;
  std::shared_ptr<ui::Label> helpLabel_;
  std::shared_ptr<ui::Button> flashButton_;
  std::shared_ptr<ui::Button> frontCameraButton_;
  std::shared_ptr<ui::View> topMessageView_;
  std::shared_ptr<ui::Label> topMessageLabel_;
  std::shared_ptr<ui::ImageView> topMessageIcon_;
  double topMessageViewBottomConstraint_ = kBannerHiddenConstant;
};
