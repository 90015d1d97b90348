/*
 * Builds the table that ties the flow's scenes to the classes behind them and to the segues
 * between them. A screen only names a segue; which scene follows, and whether it replaces a child
 * or is pushed, is settled here. registerScenes() has to run before a scene or segue of this
 * storyboard is asked for.
 */
#include "Source/redemption/Classic/KVRedemptionScreens.h"

#include "Source/redemption/Classic/KVCameraRedemptionViewController.h"
#include "Source/redemption/Classic/KVFlashModalViewController.h"
#include "Source/redemption/Classic/KVMultiRedemptionViewController.h"
#include "Source/redemption/Classic/KVRedemptionContainerViewController.h"
#include "Source/redemption/Classic/KVTextRedemptionViewController.h"
#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"
#include "Source/redemption/Classic/KVValidatedInvalidViewController.h"
#include "Source/redemption/Classic/KVValidatedValidViewController.h"
#include "Source/redemption/Classic/KVVoucherViewController.h"
#include "Source/shell/module/KVContainerSwitchSegue.h"
#include "Source/uikit/MTListOfActionsViewController.h"
#include "platform/ui/Storyboard.h"

namespace {

// Shared by the segues that go onto the navigation stack; the two child switches of the container
// use KVContainerSwitchSegue instead.
ui::Storyboard::Segue pushTo(const char* scene) {
  ui::Storyboard::Segue segue;
  segue.destinationScene = scene;
  segue.kind = ui::SegueKind::Push;
  return segue;
}

}  // namespace

void KVRedemptionScreens::registerScenes() {
  using ui::Storyboard;
  using C = KVRedemptionContainerViewController;
  // The last argument marks the initial scene, and the other scenes leave it out. The factory
  // makes the container with its default argument, so isAddingVoucher() is false on this way in.
  Storyboard::registerScene(
      kStoryboard, kContainerScene, [] { return std::make_shared<C>(); }, true);
  // Each factory makes a new object, so a screen opened twice does not carry over members from the
  // first time.
  Storyboard::registerScene(kStoryboard, kCameraScene, [] { return std::make_shared<KVCameraRedemptionViewController>(); });
  Storyboard::registerScene(kStoryboard, kTextScene, [] { return std::make_shared<KVTextRedemptionViewController>(); });
  Storyboard::registerScene(kStoryboard, kValidScene, [] { return std::make_shared<KVValidatedValidViewController>(); });
  Storyboard::registerScene(kStoryboard, kInvalidScene,
                            [] { return std::make_shared<KVValidatedInvalidViewController>(); });
  Storyboard::registerScene(kStoryboard, kBillUpdateScene,
                            [] { return std::make_shared<KVValidatedBillUpdateViewController>(); });
  Storyboard::registerScene(kStoryboard, kMultiVoucherScene,
                            [] { return std::make_shared<KVMultiRedemptionViewController>(); });
  Storyboard::registerScene(kStoryboard, kVoucherScene, [] { return std::make_shared<KVVoucherViewController>(); });
  Storyboard::registerScene(kStoryboard, kFlashScene, [] { return std::make_shared<KVFlashModalViewController>(); });

  // The camera and the code entry take each other's place inside the container, while the result
  // screens are pushed above it. The container therefore stays on the stack below them and can be
  // unwound to.
  Storyboard::registerSegue(kStoryboard, kContainerScene, C::kCameraSegue, KVContainerSwitchSegue::segueTo(kCameraScene));
  Storyboard::registerSegue(kStoryboard, kContainerScene, C::kTextSegue, KVContainerSwitchSegue::segueTo(kTextScene));
  Storyboard::registerSegue(kStoryboard, kContainerScene, C::kValidSegue, pushTo(kValidScene));
  Storyboard::registerSegue(kStoryboard, kContainerScene, C::kInvalidSegue, pushTo(kInvalidScene));
  Storyboard::registerSegue(kStoryboard, kContainerScene, C::kRedeemSegue, pushTo(kBillUpdateScene));
  Storyboard::registerSegue(kStoryboard, kContainerScene, C::kMultiVoucherSegue, pushTo(kMultiVoucherScene));
  // Every result screen opens the voucher's detail.
  Storyboard::registerSegue(kStoryboard, "", KVValidatedViewController::kVoucherSegue, pushTo(kVoucherScene));
  Storyboard::registerSegue(kStoryboard, kValidScene, KVValidatedValidViewController::kFlashSegue, pushTo(kFlashScene));
  // The bill update screen is reached from three places: the container, the valid screen and the
  // multi-voucher screen. Each has its own segue constant for it.
  Storyboard::registerSegue(kStoryboard, kValidScene, KVValidatedValidViewController::kRedeemedSegue,
                            pushTo(kBillUpdateScene));
  Storyboard::registerSegue(kStoryboard, kBillUpdateScene, KVValidatedBillUpdateViewController::kFlashSegue,
                            pushTo(kFlashScene));
  Storyboard::registerSegue(kStoryboard, kMultiVoucherScene, KVMultiRedemptionViewController::kDetailSegue,
                            pushTo(kVoucherScene));
  Storyboard::registerSegue(kStoryboard, kMultiVoucherScene, KVMultiRedemptionViewController::kRedeemSegue,
                            pushTo(kBillUpdateScene));
  MTListOfActionsViewController::registerScene();
}
