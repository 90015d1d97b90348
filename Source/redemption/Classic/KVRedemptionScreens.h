#pragma once

// The older redemption flow as the application finds it: the scenes and segues of the storyboard
// "KVRedemption", whose initial scene is the phone's redemption screen (pushed by the phone's
// redeem action).
class KVRedemptionScreens {
 public:
  static constexpr const char* kStoryboard = "KVRedemption";
  static constexpr const char* kContainerScene = "sb_redemptionContainer";
  static constexpr const char* kCameraScene = "sb_cameraRedemption";
  static constexpr const char* kTextScene = "sb_textRedemption";
  static constexpr const char* kValidScene = "sb_redemptionValid";
  static constexpr const char* kInvalidScene = "sb_redemptionInvalid";
  static constexpr const char* kBillUpdateScene = "sb_redemptionBillUpdate";
  static constexpr const char* kMultiVoucherScene = "sb_multiVoucher";
  static constexpr const char* kVoucherScene = "sb_voucher";
  static constexpr const char* kFlashScene = "sb_flashRedemption";

  static void registerScenes();
};
