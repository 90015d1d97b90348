/*
 * Enters the feature's scenes, the push from the list to the reply screen, and the presenter's
 * factory into the storyboard and router registries, with the scenes going in before the presenter
 * class.
 */
#include "Source/feedback/MTFeedbackModules.h"

#include "Source/feedback/FeedbackList/FeedbackListObjectCreator.h"
#include "Source/feedback/FeedbackList/FeedbackListPresenter.h"
#include "Source/feedback/Views/FeedbackListReplyViewController.h"
#include "Source/feedback/Views/FeedbackListViewController.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/Storyboard.h"

void MTFeedbackModules::registerScenes() {
  using ui::Storyboard;
  Storyboard::registerScene(
      kStoryboard, kListScene,
      [] {
        auto list = std::make_shared<FeedbackListViewController>();
        // The list performs the storyboard's segue to the reply screen.
        list->setStoryboard(Storyboard::named(kStoryboard), kListScene);
        // The list is made in code rather than loaded from a nib, so its wake-up step is called by
        // hand. It comes after the storyboard is set and before the navigation controller takes
        // the list as its root.
        list->awakeFromNib();
        return KVOrientedNavigationController::withRoot(list);
      },
      true);
  Storyboard::registerScene(kStoryboard, kReplyScene, [] { return std::make_shared<FeedbackListReplyViewController>(); });
  Storyboard::registerSegue(kStoryboard, kListScene, FeedbackListObjectCreator::kReplySegue,
                            {kReplyScene, ui::SegueKind::Push, {}});
}

void MTFeedbackModules::registerModules() {
  registerScenes();
  MTRouterModules::registerPresenterClass("FeedbackListPresenter",
                                          [] { return FeedbackListPresenter::presenterWithConfiguredDependencies(); });
}
