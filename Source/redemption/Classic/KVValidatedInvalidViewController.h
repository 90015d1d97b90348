#pragma once

#include "Source/redemption/Classic/KVValidatedViewController.h"

// The result of a voucher that cannot be redeemed: used, refunded or expired.
class KVValidatedInvalidViewController : public KVValidatedViewController {
 public:
  void viewDidLoad() override;
  void fillData() override;
  void localize() override;
  void customize() override;
  void okAction();

 protected:
  void primaryButtonAction() override { okAction(); }
};
