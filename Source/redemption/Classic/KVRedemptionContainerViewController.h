#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"
#include "Source/redemption/KVRedemptionControllerDelegate.h"
#include "Source/shell/module/KVContainerViewController.h"

class KVCameraRedemptionViewController;
class KVRedemptionController;
class KVTextRedemptionViewController;
class KVVoucher;

namespace ui {
class BarButtonItem;
}

// The phone's redemption screen: one child at a time (the camera or the code-or-name entry),
// both handing their codes here. It validates them, redeems at once on the quick path, asks for
// the customer code or the deal on duplicates, and routes to the result screens.
class KVRedemptionContainerViewController : public KVContainerViewController, public KVRedemptionControllerDelegate {
 public:
  static constexpr const char* kCameraSegue = "seg_cameraRedemption";
  static constexpr const char* kTextSegue = "seg_textRedemption";
  static constexpr const char* kValidSegue = "seg_redemptionValid";
  static constexpr const char* kInvalidSegue = "seg_redemptionInvalid";
  static constexpr const char* kRedeemSegue = "seg_redemptionRedeem";
  static constexpr const char* kMultiVoucherSegue = "seg_multiVoucher";
  // The unwind action of the success and bill update screens.
  static constexpr const char* kUnwindAction = "unwindToRedemption";
  static constexpr long kScanMode = 1;
  static constexpr long kCodeMode = 2;

  explicit KVRedemptionContainerViewController(bool isAddingVoucher = false);
  ~KVRedemptionContainerViewController() override;

  void viewDidLoad() override;
  void customize() override;
  bool prefersFloatingActionViewHidden() const override { return true; }

  // The one entry for validation: both children and the duplicate prompts.
  void validateMainCode(const std::string& mainCode, const std::optional<std::string>& secondaryCode,
                        const std::optional<std::string>& dealId);
  void redeemVoucher(const std::shared_ptr<KVVoucher>& voucher);

  bool quickRedeem() const { return quickRedeem_; }
  void setQuickRedeem(bool quickRedeem) { quickRedeem_ = quickRedeem; }
  // Redeem on scan: what the camera's switch says now (no camera shown: no). A scan takes the
  // answer of its own moment; there is no copy made when the camera appeared.
  bool autoRedeem() const;
  bool isAddingVoucher() const { return isAddingVoucher_; }

  void unwindToRedemption();
  void prepareForScan();
  void prepareForCode();
  // Whether scanning may start now (may ask for the permission or explain its absence).
  bool cameraAuthCheck();

  void swapAction();
  void backAction();

  // KVRedemptionControllerDelegate
  void didValidateVoucher(const std::shared_ptr<KVVoucher>& voucher) override;
  void didRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher) override;
  void didFailValidateVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override;
  void didFailRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override;

  // The error as an alert; cancelling it prepares scanning again.
  void presentError(const foundation::DomainError& error);

  std::shared_ptr<KVTextRedemptionViewController> childIfTextRedemption() const;
  std::shared_ptr<KVCameraRedemptionViewController> childIfCameraRedemption() const;

  const std::shared_ptr<KVRedemptionController>& redemptionController() const { return redemptionController_; }
  const std::shared_ptr<ui::BarButtonItem>& modeButton() const { return modeButton_; }
  const std::optional<std::string>& tempMainCode() const { return tempMainCode_; }
  const std::optional<std::string>& tempCustomerCode() const { return tempCustomerCode_; }
  const std::optional<std::string>& tempDealId() const { return tempDealId_; }

  static void trackValidationResult(const KVVoucher& voucher);

 private:
  void showValidatedViewController(const std::shared_ptr<KVVoucher>& voucher);
  void kv_continueRedemptionOfVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                      KVValidatedBillUpdateViewController::Record record);
  void kv_promptForDuplicate(bool customerCode);
  void clearTempCodes();

  std::shared_ptr<KVRedemptionController> redemptionController_;
  std::shared_ptr<ui::BarButtonItem> modeButton_;
  std::optional<std::string> tempMainCode_;
  std::optional<std::string> tempCustomerCode_;
  std::optional<std::string> tempDealId_;
  bool isAddingVoucher_ = false;
  bool quickRedeem_ = false;
  // The scan under validation redeems (as the switch stood when its code came).
  bool redeemThisScan_ = false;
  bool flowStarted_ = false;
  bool cameraAlertShown_ = false;
};
