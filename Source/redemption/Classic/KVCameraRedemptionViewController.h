#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/shell/module/KVViewController.h"
#include "scanner/KXScannerControllerDelegate.h"

class KVAutoRedeemSwitch;
class KVRedemptionContainerViewController;
class KVScanOverlayView;
class KXScannerController;

namespace ui {
class Button;
class Label;
class View;
}  // namespace ui

// The camera page of the older redemption container: the preview behind the viewfinder, and on
// the US platform the switch between only verifying and redeeming on scan. Each code read goes
// to the container for validation; the camera then waits until the container resumes it.
class KVCameraRedemptionViewController : public KVViewController, public KXScannerControllerDelegate {
 public:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void customize() override;
  void touchesBegan(const ui::Touch& touch) override;
  bool prefersFloatingActionViewHidden() const override { return true; }

  void startScanning();
  void flashAction();
  void prepareScanner();
  void hideScanModeSwitch();
  void showAutoredeemWarning();
  // Tells the merchant why the camera shows nothing: it does not open, or its picture cannot be read.
  void showCameraProblem();

  void scannerController(KXScannerController& scanner, const std::shared_ptr<KXBarcode>& barcode) override;

  std::shared_ptr<KVRedemptionContainerViewController> container() const;
  // Redeem on scan: what the switch says now (the container reads it at each scan).
  bool autoRedeem() const { return autoRedeem_; }
  bool hasTorch() const { return hasTorch_; }
  const std::shared_ptr<KXScannerController>& barScanner() const { return barScanner_; }
  const std::shared_ptr<ui::Label>& helpLabel() const { return helpLabel_; }
  const std::shared_ptr<ui::Button>& flashButton() const { return flashButton_; }
  const std::shared_ptr<KVAutoRedeemSwitch>& scanModeSwitch() const { return scanModeSwitch_; }
  const std::shared_ptr<ui::View>& scannerView() const { return scannerView_; }

 private:
  std::shared_ptr<ui::View> scannerView_;
  std::shared_ptr<KVScanOverlayView> scanOverlayView_;
  std::shared_ptr<ui::Label> helpLabel_;
  std::shared_ptr<ui::Button> flashButton_;
  std::shared_ptr<KVAutoRedeemSwitch> scanModeSwitch_;
  std::shared_ptr<KXScannerController> barScanner_;
  bool hasTorch_ = false;
  bool autoRedeem_ = false;
  bool cameraProblemShown_ = false;
};
