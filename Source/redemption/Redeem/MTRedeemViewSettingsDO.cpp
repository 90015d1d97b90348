/*
 * Builds the settings from eight flags in one call; there are no setters, so a single field cannot
 * be changed afterwards.
 */
#include "Source/redemption/Redeem/MTRedeemViewSettingsDO.h"

// All eight arguments are bool, so the compiler cannot notice two of them swapped: keep call sites
// in this order. The caller must set just one of the last three.
MTRedeemViewSettingsDO MTRedeemViewSettingsDO::redeemViewSettingWithQuickRedeem(bool quickRedeem, bool redeemByName,
                                                                                bool numPadKeyBoard, bool frontCamera,
                                                                                bool redeemOnScan, bool codeRedeem,
                                                                                bool nameRedeem, bool scanRedeem) {
  MTRedeemViewSettingsDO settings;
  settings.hasQuickRedeem_ = quickRedeem;
  settings.hasRedeemByName_ = redeemByName;
  settings.numPadKeyboard_ = numPadKeyBoard;
  settings.frontCamera_ = frontCamera;
  settings.redeemOnScan_ = redeemOnScan;
  settings.codeRedeem_ = codeRedeem;
  settings.nameRedeem_ = nameRedeem;
  settings.scanRedeem_ = scanRedeem;
  return settings;
}
