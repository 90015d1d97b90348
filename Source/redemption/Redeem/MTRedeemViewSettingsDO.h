#pragma once

// What the redeem screens show: the options the platform and the merchant allow, the stored
// preferences, and the entry mode (exactly one of code, name and scan).
class MTRedeemViewSettingsDO {
 public:
  MTRedeemViewSettingsDO() = default;
  static MTRedeemViewSettingsDO redeemViewSettingWithQuickRedeem(bool quickRedeem, bool redeemByName,
                                                                 bool numPadKeyBoard, bool frontCamera,
                                                                 bool redeemOnScan, bool codeRedeem, bool nameRedeem,
                                                                 bool scanRedeem);

  // The platform is the US one.
  bool hasQuickRedeem() const { return hasQuickRedeem_; }
  // The merchant may search by customer name.
  bool hasRedeemByName() const { return hasRedeemByName_; }
  bool numPadKeyboard() const { return numPadKeyboard_; }
  bool frontCamera() const { return frontCamera_; }
  bool redeemOnScan() const { return redeemOnScan_; }
  bool codeRedeem() const { return codeRedeem_; }
  bool nameRedeem() const { return nameRedeem_; }
  bool scanRedeem() const { return scanRedeem_; }

 private:
  bool hasQuickRedeem_ = false;
  bool hasRedeemByName_ = false;
  bool numPadKeyboard_ = false;
  bool frontCamera_ = false;
  bool redeemOnScan_ = false;
  bool codeRedeem_ = false;
  bool nameRedeem_ = false;
  bool scanRedeem_ = false;
};
