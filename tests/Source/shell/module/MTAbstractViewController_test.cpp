/*
 * Checks how a module's view behaves when it is pushed, presented modally or stacked into another
 * navigation controller, on phone and tablet alike. The fixture puts a recording floating button
 * and a navigation controller with a root screen in place, then lets a presenter bring up the
 * sample view. The tests read the recorded button calls, the bar button and the navigation stack
 * to see what the style and the idiom led to.
 */
#include <gmock/gmock.h>

#include "ModuleTestSupport.h"
#include "SampleModule.h"
#include "Source/shell/module/KVViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace module_test {
namespace {

using ::testing::ElementsAre;

class ModuleViewTest : public ModuleIdiomTest {
 protected:
  // The recording button has to be in place before any screen appears, since screens report to the
  // shared one. Its calls are cleared last, so the root screen's own appearance does not count in
  // the tests.
  void SetUp() override {
    ModuleIdiomTest::SetUp();
    registerSampleStoryboard(/*inNavigationController=*/true);
    button = std::make_shared<RecordingFloatingButton>(true);
    MTFloatingActionViewProtocol::setSharedView(button);
    from = std::make_shared<KVViewController>();
    fromNavigation = ui::NavigationController::withRoot(from);
    window = showWindow(fromNavigation);
    presenter = MTSamplePresenter::presenterWithConfiguredDependencies();
    button->calls.clear();
  }
  // Returns null if the presenter's view controller is not the sample view, which is why tests
  // assert the result before using it.
  std::shared_ptr<MTSampleViewController> present(MTPresentationStyle style) {
    presenter->presentViewFromViewController(from, style);
    advance(1);
    return std::dynamic_pointer_cast<MTSampleViewController>(presenter->viewController());
  }

  std::shared_ptr<RecordingFloatingButton> button;
  std::shared_ptr<KVViewController> from;
  std::shared_ptr<ui::NavigationController> fromNavigation;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<MTSamplePresenter> presenter;
};

TEST_P(ModuleViewTest, APushedModuleKeepsTheFloatingButtonAndGetsNoCloseButton) {
  auto view = present(MTPresentationStylePush);
  ASSERT_TRUE(view);
  EXPECT_EQ(fromNavigation->topViewController(), view);
  EXPECT_FALSE(view->prefersFloatingActionViewHidden());
  EXPECT_FALSE(view->navigationItem()->leftBarButtonItem());
  // False means that no button was added; a pushed screen is left by popping it.
  EXPECT_FALSE(view->addDismissBarButton());
  // Neither shown nor dismissed; the tablet only hears that the screen hides no options.
  EXPECT_EQ(button->calls, (isPad() ? std::vector<std::string>{"hidden:"} : std::vector<std::string>{}));

  // Closing a pushed module pops it.
  EXPECT_TRUE(presenter->eventDismissView());
  advance(1);
  EXPECT_EQ(fromNavigation->topViewController(), from);
}

TEST_P(ModuleViewTest, AModalModuleHidesTheFloatingButtonAndGetsACloseButtonOnTheTablet) {
  auto view = present(MTPresentationStyleModal);
  ASSERT_TRUE(view);
  auto navigation = view->navigationController();
  ASSERT_TRUE(navigation);
  // The storyboard was registered with a navigation controller, so that controller is what gets
  // presented, with the view inside it.
  EXPECT_EQ(fromNavigation->presentedViewController(), navigation);
  EXPECT_TRUE(view->prefersFloatingActionViewHidden());
  EXPECT_TRUE(view->shouldHideActionView());
  EXPECT_EQ(button->calls, (isPad() ? std::vector<std::string>{"hidden:", "dismiss"} : std::vector<std::string>{}));

  auto close = view->navigationItem()->leftBarButtonItem();
  EXPECT_EQ(static_cast<bool>(close), isPad());
  // A second screen of that navigation controller gets none and keeps the button.
  auto second = std::make_shared<MTSampleViewController>();
  // Shares the first screen's presenter, so the differences below come from its place in the
  // stack.
  second->setPresenter(presenter);
  navigation->pushViewController(second, false);
  EXPECT_FALSE(second->navigationItem()->leftBarButtonItem());
  EXPECT_FALSE(second->prefersFloatingActionViewHidden());
  navigation->popViewController(false);
  // The phone has no close button, so the part that uses it runs on the tablet only.
  if (!isPad()) return;

  // The close button asks the presenter, which asks the view to close: the whole stack goes.
  ASSERT_TRUE(std::dynamic_pointer_cast<ui::Button>(close->customView()));
  close->tap();
  advance(1);
  EXPECT_FALSE(fromNavigation->presentedViewController());
}

TEST_P(ModuleViewTest, ThePresenterMayAskForTheFloatingButton) {
  // Set before presenting, because the view asks while it appears and the button calls are
  // recorded then.
  presenter->showActionView = true;
  auto view = present(MTPresentationStylePush);
  EXPECT_TRUE(view->shouldShowActionView());
  EXPECT_EQ(button->calls, (isPad() ? std::vector<std::string>{"hidden:", "show"} : std::vector<std::string>{}));
  presenter->showActionView = false;
  // The view reads the presenter's flags when asked, so changing them takes effect without
  // presenting it again.
  presenter->hideActionView = true;
  EXPECT_TRUE(view->shouldHideActionView());
}

TEST_P(ModuleViewTest, DismissingAScreenPresentedItself) {
  auto screen = std::make_shared<MTSampleViewController>();
  screen->setPresenter(presenter);
  // Presented directly, without a navigation controller or the presenter's help, so the screen has
  // to dismiss itself.
  from->present(screen, false);
  EXPECT_TRUE(screen->prefersFloatingActionViewHidden());
  EXPECT_TRUE(screen->dismissModalView());
  advance(1);
  EXPECT_FALSE(from->presentedViewController());
}

TEST_P(ModuleViewTest, StackingIntoANavigationControllerPushesOntoItItself) {
  auto screen = std::make_shared<MTSampleViewController>();
  // Gives the screen a navigation controller of its own first. Stacking must take it out of there
  // and push the screen itself, not the controller around it.
  auto ownNavigation = ui::NavigationController::withRoot(screen);
  MTAbstractViewController::stackViewController(screen, fromNavigation, false);
  EXPECT_EQ(fromNavigation->topViewController(), screen);
  EXPECT_TRUE(ownNavigation->viewControllers().empty()) << "the screen left the stack it came with";
}

TEST_P(ModuleViewTest, OrientationsFollowTheIdiom) {
  auto screen = std::make_shared<MTSampleViewController>();
  // These are bit masks: 30 is 2 + 4 + 8 + 16, so the tablet allows the phone's single orientation
  // and three more.
  EXPECT_EQ(screen->supportedInterfaceOrientations(), isPad() ? 30u : 2u);
}

// Runs each test above once per idiom, which is what makes isPad() differ between runs.
INSTANTIATE_TEST_SUITE_P(Idioms, ModuleViewTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomName);

}  // namespace
}  // namespace module_test
