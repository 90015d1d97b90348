/*
 * Joins the bill entry screen to a redemption controller that it owns. A press of the primary
 * button starts the request, the controller reports back through the delegate methods, and the
 * outcome leaves by one of the two segues.
 */
#pragma once

#include <memory>

#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"
#include "Source/redemption/Classic/KVValidatedBillViewController.h"
#include "Source/redemption/KVRedemptionControllerDelegate.h"

class KVRedemptionController;

// The result of a redeemable voucher. An EMEA voucher takes its bill and tip here, before it is
// redeemed; a US voucher gets them afterwards on the bill update screen.
class KVValidatedValidViewController : public KVValidatedBillViewController, public KVRedemptionControllerDelegate {
 public:
  // For voucher types other than 0; type 0 takes kRedeemedSegue.
  static constexpr const char* kFlashSegue = "seg_validateFlash";
  static constexpr const char* kRedeemedSegue = "seg_validateRedeemed";

  KVValidatedValidViewController();
  void viewDidLoad() override;
  void fillData() override;
  void localize() override;
  void customize() override;
  bool prefersFloatingActionViewHidden() const override { return true; }

  void redeemAction();
  void backAction() override;

  // Empty because this screen asks for a redemption and not for a validation.
  void didValidateVoucher(const std::shared_ptr<KVVoucher>&) override {}
  void didRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher) override;
  void didFailValidateVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override;
  void didFailRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override;

  const std::shared_ptr<KVRedemptionController>& redemptionController() const { return redemptionController_; }

 protected:
  // Reached by a tap and by Return on the tip field alike, so both pass the guard in
  // redeemAction().
  void primaryButtonAction() override { redeemAction(); }

 private:
  void kv_continueRedemptionOfVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                      KVValidatedBillUpdateViewController::Record record);

  // Made in the constructor, so it is there before the view loads.
  std::shared_ptr<KVRedemptionController> redemptionController_;
};
