/*
 * Tells the storyboard registry how to build the redemption screens and how the redeem container
 * moves between its children, and gives the feature router a factory for the redeem presenter.
 * Scenes are registered as lambdas that make a new controller on each call, so registering them
 * creates no screen. The code, name and scan segues share one performer, which hands the
 * destination to the container that started the segue. Scenes and segues are tied together only by
 * their storyboard and scene strings, so a segue has to be registered under the same scene
 * identifier its container was given.
 */
#include "Source/redemption/MTRedemptionScreens.h"

#include "Source/redemption/Classic/KVRedemptionScreens.h"
#include "Source/redemption/Redeem/MTRedeemCodeViewController.h"
#include "Source/redemption/Redeem/MTRedeemNameViewController.h"
#include "Source/redemption/Redeem/MTRedeemPresenter.h"
#include "Source/redemption/Redeem/MTRedeemViewController.h"
#include "Source/redemption/Redeem/MTVerifyEmailViewController.h"
#include "Source/redemption/Validated/MTValidatedViewController.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/Storyboard.h"

namespace {

// A container segue: the container swaps its child for the destination.
ui::Storyboard::Segue containerSegue(const char* destinationScene) {
  ui::Storyboard::Segue segue;
  segue.destinationScene = destinationScene;
  segue.kind = ui::SegueKind::Custom;
  // The source is cast because a segue hands over a general view controller; when it is not an
  // MTRedeemViewController the cast gives null and the segue changes nothing.
  segue.performer = [](ui::StoryboardSegue& performed) {
    if (auto container = std::dynamic_pointer_cast<MTRedeemViewController>(performed.sourceViewController())) {
      container->switchToChild(performed.destinationViewController());
    }
  };
  return segue;
}

}  // namespace

void MTRedemptionScreens::registerScenes() {
  using ui::Storyboard;
  Storyboard::registerScene(
      kRedeemStoryboard, kRedeemScene,
      [] {
        // The container is told it is kContainerScene, not kRedeemScene, because the three segues
        // below are registered under kContainerScene; with another identifier they would not
        // belong to it.
        auto container = std::make_shared<MTRedeemViewController>();
        // The container performs the storyboard's segues, so it belongs to the storyboard too.
        container->setStoryboard(Storyboard::named(kRedeemStoryboard), kContainerScene);
        return KVOrientedNavigationController::withRoot(container);
      },
      true);
  Storyboard::registerScene(kRedeemStoryboard, kContainerScene,
                            [] { return std::make_shared<MTRedeemViewController>(); });
  Storyboard::registerScene(kRedeemStoryboard, kCodeScene, [] { return std::make_shared<MTRedeemCodeViewController>(); });
  Storyboard::registerScene(kRedeemStoryboard, kNameScene, [] { return std::make_shared<MTRedeemNameViewController>(); });
  Storyboard::registerScene(kRedeemStoryboard, MTRedeemPresenter::kVerifyEmailSceneIdentifier,
                            [] { return std::make_shared<MTVerifyEmailViewController>(); });
  Storyboard::registerSegue(kRedeemStoryboard, kContainerScene, MTRedeemViewController::kCodeSegue,
                            containerSegue(kCodeScene));
  Storyboard::registerSegue(kRedeemStoryboard, kContainerScene, MTRedeemViewController::kNameSegue,
                            containerSegue(kNameScene));
  // Only the segue is registered here; its destination, kScanScene, is added by the scan screen,
  // which must have done so before this segue is performed.
  Storyboard::registerSegue(kRedeemStoryboard, kContainerScene, MTRedeemViewController::kScanSegue,
                            containerSegue(kScanScene));
  Storyboard::registerScene(
      kValidatedStoryboard, kValidatedScene, [] { return std::make_shared<MTValidatedViewController>(); }, true);
  // The older flow, which the phone's redeem action opens.
  KVRedemptionScreens::registerScenes();
}

void MTRedemptionScreens::registerModules() {
  // The key is plain text that the compiler does not tie to the class, so renaming
  // MTRedeemPresenter leaves it unchanged, and whatever asks the router for the module has to use
  // this same spelling.
  MTRouterModules::registerPresenterClass("MTRedeemPresenter",
                                          [] { return MTRedeemPresenter::presenterWithConfiguredDependencies(); });
}
