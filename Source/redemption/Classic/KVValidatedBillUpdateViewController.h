#pragma once

#include <optional>

#include "Source/redemption/Classic/KVValidatedBillViewController.h"

// After a US voucher was redeemed (or found redeemed before): the bill total and tip may be added,
// sent as an edit of the redemption. The amounts typed stay on the screen, apart from the stored
// voucher, until the back end has stored them: whatever the answer, the voucher holds the record's.
class KVValidatedBillUpdateViewController : public KVValidatedBillViewController {
 public:
  static constexpr const char* kFlashSegue = "seg_redeemUpdateFlash";

  void viewWillAppear(bool animated) override;
  void fillData() override;
  void localize() override;

  // What the record said of the redemption shown: this press's, one made before it, or one that
  // may be either (the merchant was told to check it: never titled as this press's).
  enum class Record { kThisPress, kRedeemedBefore, kUnclear };
  Record record() const { return record_; }
  void setRecord(Record record) { record_ = record; }
  bool alreadyRedeemed() const { return record_ == Record::kRedeemedBefore; }
  void redeemAction();
  std::string kv_alreadyRedeemedMessage() const;
  // The amounts on the screen: those typed, else the voucher's.
  KVBillAmounts* typedAmounts() override;

 protected:
  void primaryButtonAction() override { redeemAction(); }

 private:
  void kv_updateVoucher();
  void kv_popToRedemption();

  Record record_ = Record::kThisPress;
  std::optional<KVBillAmounts> typed_;
};
