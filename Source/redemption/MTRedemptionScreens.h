#pragma once

// The redemption screens as the application finds them: the scenes and segues of the storyboards
// "MTRedeem" and "MTValidated", and the redeem module for the feature router (the floating action
// button's redeem option opens it).
class MTRedemptionScreens {
 public:
  static constexpr const char* kRedeemStoryboard = "MTRedeem";
  static constexpr const char* kValidatedStoryboard = "MTValidated";
  // The initial scene: a navigation controller whose root is the container.
  static constexpr const char* kRedeemScene = "sb_redeem";
  static constexpr const char* kContainerScene = "sb_redeemContainer";
  static constexpr const char* kCodeScene = "sb_redeemCodeView";
  static constexpr const char* kNameScene = "sb_redeemNameView";
  // The scan screen registers itself under this scene of "MTRedeem".
  static constexpr const char* kScanScene = "sb_redeemScanView";
  static constexpr const char* kValidatedScene = "sb_validated";

  // Scenes and segues of both storyboards (the scan scene excepted: the scanner's screen adds it).
  static void registerScenes();
  // The redeem module, by its presenter's name, for the feature router.
  static void registerModules();
  static void registerAll() {
    registerScenes();
    registerModules();
  }
};
