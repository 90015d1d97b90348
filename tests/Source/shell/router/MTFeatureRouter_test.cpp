/*
 * Drives the feature router from launch to log-out on a phone and a tablet idiom and checks which
 * screen ends up where. A typical test registers modules or storyboard scenes first, starts a
 * router with or without a stored login, asks it for screens, lets the run loop settle and then
 * reads the containers, the modals and the recorded calls. The registries, the animator, the
 * application object and the key stores are shared between routers, so tests that loop over idioms
 * or cases clear or rebuild what the next pass would otherwise inherit. Reading a container before
 * settling shows the state in the middle of a slide, which a few tests do on purpose. The last
 * test repeats a log-out with a limited number of disk writes and then starts again from the file.
 */
#include "tests/Source/shell/router/RouterFixture.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/router/MTFeaturePlaceholderPresenter.h"
#include "Source/shell/router/MTMenuViewController.h"
#include "Source/shell/router/MTRestrictedUserModeViewController.h"
#include "Source/uikit/CustomPresentationController.h"
#include "platform/ui/TableView.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "Source/shell/module/MTDetailViewNavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/BarButtonItem.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVMerchant.h"

namespace router_test {
namespace {

using Idiom = ui::UserInterfaceIdiom;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class MTFeatureRouterTest : public RouterFixture {};

// The phone dashboard as a storyboard scene: a navigation whose root is the dashboard screen.
void registerPhoneDashboard() {
  // Has to run before the router starts: with this scene the phone opens on the dashboard
  // navigation, without it on the feature menu. The factory builds a new navigation on each call,
  // so two routers in one test do not share a controller.
  ui::Storyboard::registerScene(
      "KVDashboard", "dashboard",
      [] { return KVOrientedNavigationController::withRoot(std::make_shared<FeatureScreen>("KVDashboardViewController")); },
      true);
}

TEST_F(MTFeatureRouterTest, ALaunchWithAStoredLoginShowsTheTabletSplitViewWithTheDashboard) {
  auto router = loggedInRouter(Idiom::Pad);
  // Exactly one registration: a launch that registered for pushes both at the automatic login and
  // again when the content appears would fail here.
  EXPECT_EQ(log_->count("push.registerForRemoteNotifications"), 1u);
  ASSERT_TRUE(split());
  EXPECT_EQ(router->mtRootViewController()->visibleViewController(), split());
  EXPECT_EQ(nameOf(detail()), "MTDashboardViewController");
  EXPECT_TRUE(router->isDashboardActive());
  // A new split view has no presented feature: the dashboard row builds it again.
  EXPECT_EQ(router->presentedFeatureIndex(), MTFeatureRouter::kNoFeature);
  EXPECT_TRUE(split()->isMenuBarButtonItemEnabled());
}

TEST_F(MTFeatureRouterTest, ALaunchWithAStoredLoginShowsThePhoneDashboardNavigation) {
  registerPhoneDashboard();
  auto router = loggedInRouter(Idiom::Phone);
  // The cast doubles as the check that the root shows the scene's own navigation class; the menu
  // fallback is only looked up as a plain navigation controller in the next test.
  auto navigation = std::dynamic_pointer_cast<KVOrientedNavigationController>(
      router->mtRootViewController()->visibleViewController());
  ASSERT_TRUE(navigation);
  // Two different answers for one content: the active feature is the screen inside the navigation,
  // while the active modal is the navigation itself.
  EXPECT_EQ(nameOf(router->activeFeatureViewController()), "KVDashboardViewController");
  // On the phone the root container's child stands in for the root.
  EXPECT_EQ(router->activeModalViewController(), navigation);
  EXPECT_TRUE(router->isDashboardActive());
  EXPECT_FALSE(router->splitViewController());
}

TEST_F(MTFeatureRouterTest, WithoutAPhoneDashboardThePhoneShowsTheFeatureMenuInANavigationStack) {
  // No scene is registered here, and that alone makes the launch fall back to the menu.
  auto router = loggedInRouter(Idiom::Phone);
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(router->mtRootViewController()->visibleViewController());
  ASSERT_TRUE(navigation);
  auto menu = std::dynamic_pointer_cast<MTMenuViewController>(navigation->viewControllers().front());
  ASSERT_TRUE(menu);
  // A lower bound, because the feature list can hold a fifth entry besides dashboard, deals,
  // reviews and payments.
  ASSERT_GE(menu->featureMenuItems().size(), 4u);
  // Row numbers are feature indexes: row 0 is the dashboard, so row 1 asks for the deals. On the
  // phone the router answers by pushing the screen on the menu's own navigation stack, which is
  // why the last controller is checked.
  menu->tableview()->tapRow(ui::IndexPath::forRow(1, 0));
  settle();
  EXPECT_EQ(nameOf(navigation->viewControllers().back()), "MTDealsViewController");
  EXPECT_TRUE(router->isDealsListActiveFeature());
  EXPECT_EQ(count("GA:DRAWER/REDEMPTION_CLICK"), 1u);
}

TEST_F(MTFeatureRouterTest, ThePhoneDashboardRedeemsThroughItsBarItemForEveryUser) {
  // Staff users see a single menu row, yet redemption must stay within their reach, so the bar
  // item is tried with both kinds of login.
  for (bool staff : {false, true}) {
    SCOPED_TRACE(staff ? "staff" : "administrator");
    StoredLogin login;
    login.staffMode = staff;
    auto router = loggedInRouter(Idiom::Phone, login);
    auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(router->mtRootViewController()->visibleViewController());
    ASSERT_TRUE(navigation);
    auto menu = navigation->viewControllers().front();
    auto redeem = menu->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(redeem);
    EXPECT_EQ(redeem->title(), KVLocalizationManager::sharedInstance().localizedStringForKey("navigation_navigation_redeem"));
    // Without the older redemption flow the redeem module opens.
    if (!ui::Storyboard::named("KVRedemption")) {
      ASSERT_TRUE(ui::Interaction::tapBarButtonItem(redeem));
      settle();
      EXPECT_EQ(nameOf(router->activeModalViewController()), "MTRedeemViewController");
      // The redeem module is a modal here; it is closed so that the next tap starts from the bare
      // menu.
      router->dismissModalViewControllerAnimated(false);
      settle();
    }
    // With it, its first screen is pushed on the menu's stack.
    std::shared_ptr<ui::ViewController> older;
    // The factory stores the controller it makes in a variable of the test, so the stack's top can
    // be compared with that very object rather than by name.
    ui::Storyboard::registerScene(
        "KVRedemption", "sb_redemptionContainer",
        [&older] {
          older = std::make_shared<ui::ViewController>();
          return older;
        },
        true);
    // The bar item was made before this scene was registered, so the flow has to be chosen at the
    // moment of the tap, not when the menu is built.
    ASSERT_TRUE(ui::Interaction::tapBarButtonItem(redeem));
    settle();
    ASSERT_TRUE(older);
    EXPECT_EQ(navigation->topViewController(), older);
    navigation->popToRootViewController(false);
    settle();
  }
  // The tablet's staff screen keeps the floating button, whose redeem option leads there.
  EXPECT_TRUE(MTRestrictedUserModeViewController().prefersFloatingActionViewVisible());
}

TEST_F(MTFeatureRouterTest, APhoneRestrictedUserSeesOnlyTheRowsOpenToIt) {
  StoredLogin login;
  login.staffMode = true;
  auto router = loggedInRouter(Idiom::Phone, login);
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(router->mtRootViewController()->visibleViewController());
  ASSERT_TRUE(navigation);
  auto menu = std::dynamic_pointer_cast<MTMenuViewController>(navigation->viewControllers().front());
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->featureMenuItems().size(), 1u);
  // Index 2 has no row in a menu of one row, so this request reaches the router without the table.
  // The stack keeping its single controller shows that the router refuses the feature itself and
  // does not rely on hidden rows.
  router->presentModuleWithIndex(2, true);
  settle();
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(MTFeatureRouterTest, ALaunchWithoutAStoredLoginShowsTheLoginScreenInPlace) {
  auto router = makeRouter(Idiom::Pad);
  // The entry point is called by hand because this router has no login to start from;
  // loggedInRouter covers the other launches.
  router->setupInitialApplicationEntryPoint();
  settle();
  // The result is an optional: empty until the automatic login has ended, then true or false. The
  // assertion comes first because reading an empty optional is undefined.
  ASSERT_TRUE(router->automaticLoginResult());
  EXPECT_FALSE(*router->automaticLoginResult());
  auto login = router->mtRootViewController()->visibleViewController();
  ASSERT_TRUE(login);
  EXPECT_EQ(nameOf(login), "MTStoredLoginViewController");
  EXPECT_EQ(log_->count("push.registerForRemoteNotifications"), 0u);
  // The first content goes in without a slide.
  for (const auto& record : ui::Animator::shared().records()) EXPECT_NE(record.duration, 0.24);
}

TEST_F(MTFeatureRouterTest, SignOutSlidesTheLoginScreenInFromTheLeftAndDropsTheToken) {
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    auto router = loggedInRouter(idiom);
    // Holding the old content keeps it alive, so the later comparison is between two living
    // objects and cannot be fooled by a reused address.
    auto before = router->mtRootViewController()->visibleViewController();
    // The slide is read from the animator's records, kept only when a test asks.
    ui::Animator::shared().setRecording(true);
    ui::Animator::shared().clearRecords();
    router->presentLoginScreenViewControllerAndLogout();
    // The incoming view starts left of the container.
    auto root = router->mtRootViewController();
    // Only the geometry is asked here, not the running slide: for the backward direction the
    // incoming view starts one container width to the left, for instance at -1024 in a container
    // 1024 wide.
    EXPECT_EQ(root->mt_startFrameForTransitionDirection(MTTransitionDirectionBackward).origin.x, -root->containerView()->width());
    settle();
    EXPECT_EQ(nameOf(root->visibleViewController()), "MTStoredLoginViewController");
    // One child left means the old content was removed from the container and not merely covered
    // by the login screen.
    EXPECT_EQ(root->childViewControllers().size(), 1u);
    EXPECT_NE(root->visibleViewController(), before);
    bool slid = false;
    // Other animations may be recorded during the sign-out as well, so one record with the slide's
    // duration is enough.
    for (const auto& record : ui::Animator::shared().records()) slid = slid || record.duration == 0.24;
    EXPECT_TRUE(slid);
    EXPECT_FALSE(configuration()->appUser()->token());
  }
}

TEST_F(MTFeatureRouterTest, TheRootContainerFramesAndModalsFollowTheDirectionAndStyle) {
  auto router = makeRouter(Idiom::Phone);
  auto root = router->mtRootViewController();
  const double w = root->containerView()->width();
  // One row for each direction: where the incoming view starts and where the outgoing one is
  // pushed. The two are opposite, so the views travel together: in a container 320 wide, direction
  // 1 starts the new view at -320 and pushes the old one to 320.
  struct Case {
    MTTransitionDirection direction;
    double startX, pushX;
  };
  // Direction 7 stands for a value outside the known ones and must behave like 0, with both views
  // in place. The end frame is at x 0 whatever the direction.
  for (const auto& c : std::vector<Case>{{0, 0, 0}, {1, -w, w}, {2, w, -w}, {7, 0, 0}}) {
    EXPECT_EQ(root->mt_startFrameForTransitionDirection(c.direction).origin.x, c.startX) << c.direction;
    EXPECT_EQ(root->mt_pushFrameForTransitionDirection(c.direction).origin.x, c.pushX) << c.direction;
    EXPECT_EQ(root->mt_endFrameForTransitionDirection(c.direction).origin.x, 0) << c.direction;
  }
  auto content = std::make_shared<ui::ViewController>();
  // A controller with no style set becomes the root's content instead of being presented over it;
  // the presentation style decides between the two.
  router->presentViewController(content, true);
  settle();
  EXPECT_EQ(root->visibleViewController(), content);
  // A form sheet is a real modal and the content stays; dismissing it through the root does nothing.
  auto sheet = std::make_shared<ui::ViewController>();
  sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
  router->presentViewController(sheet, false);
  settle();
  EXPECT_EQ(root->visibleViewController(), content);
  EXPECT_EQ(root->presentedViewController(), sheet);
  bool ran = false;
  // The completion is checked without settling, so it has to run during the call itself. It runs
  // although nothing was closed, and a caller that continues in its completion is therefore not
  // left waiting.
  router->dismissModalViewControllerAnimated(false, [&ran] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(root->presentedViewController(), sheet);
}

TEST_F(MTFeatureRouterTest, MenuSwitchesMoveTheDetailInTheirDirectionAndCloseTheMenu) {
  auto router = loggedInRouter(Idiom::Pad);
  ASSERT_TRUE(split());
  int completions = 0;
  // After the launch no feature index is recorded, so this first switch cannot be mistaken for a
  // request for the row already shown.
  router->presentModuleWithIndex(3, true, [&completions] { ++completions; });
  settle();
  EXPECT_EQ(nameOf(detail()), "MTPaymentHistoryViewController");
  EXPECT_EQ(router->presentedFeatureIndex(), 3u);
  // The counter is never reset in this test; the later checks rely on it staying at 1.
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(router->isPaymentListActiveFeature());
  auto container = split()->detailContainerViewController();
  const double h = container->containerView()->height();
  // The arguments are direction codes, not feature indexes. In this container 1 comes from above,
  // 2 from below and 4 from the right, whereas the root container uses 1 and 2 for left and right.
  EXPECT_EQ(container->mt_startFrameForTransitionDirection(1).origin.y, -h);  // 3 -> 1 comes from the top
  EXPECT_EQ(container->mt_startFrameForTransitionDirection(2).origin.y, h);
  EXPECT_EQ(container->mt_startFrameForTransitionDirection(4).origin.x, container->containerView()->width());
  // The same row again: nothing built, nothing posted, no completion.
  const auto built = count("view:MTPaymentHistoryViewController");
  // A completion handed over with the index already shown is dropped, so callers must not hang
  // necessary work on it.
  router->presentModuleWithIndex(3, true, [&completions] { ++completions; });
  settle();
  EXPECT_EQ(count("view:MTPaymentHistoryViewController"), built);
  EXPECT_EQ(completions, 1);
  // Beyond the list: the dashboard.
  router->presentModuleWithIndex(42, false);
  settle();
  EXPECT_EQ(nameOf(detail()), "MTDashboardViewController");
  // The index kept is 0, the feature really shown, and not the 42 that was asked for.
  EXPECT_EQ(router->presentedFeatureIndex(), 0u);
}

TEST_F(MTFeatureRouterTest, AScreenAskedForDuringASlideIsShownWhenTheSlideEnds) {
  auto router = loggedInRouter(Idiom::Pad);
  router->presentModuleWithIndex(1, true);
  router->presentModuleWithIndex(2, true);  // while the first slide runs
  // Advances only part of the way. The detail still answers with the old screen, since the
  // incoming one takes its place at the end of its slide. The request for index 2 is kept
  // meanwhile, and settling runs it after the first.
  foundation::RunLoop::main().advance(0.1);
  EXPECT_EQ(nameOf(detail()), "MTDashboardViewController") << "the first slide still runs";
  settle();
  EXPECT_EQ(nameOf(detail()), "FeedbackListViewController");
  EXPECT_EQ(router->presentedFeatureIndex(), 2u);
}

TEST_F(MTFeatureRouterTest, AnUnfinishedSlideStillReleasesTheLockAndRunsItsCompletion) {
  auto router = loggedInRouter(Idiom::Pad);
  // Makes the animator report its completions as not finished, as an interrupted animation does.
  // Code that released the lock only on a finished slide would leave it set after this switch.
  ui::Animator::shared().setCompletionsFinish(false);
  int completions = 0;
  router->presentModuleWithIndex(1, true, [&completions] { ++completions; });
  settle();
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(split()->detailContainerViewController()->animationLock());
  // A second switch proves more than the lock's flag: it has to slide, show its screen and run its
  // own completion, which brings the counter to 2.
  router->presentModuleWithIndex(2, true, [&completions] { ++completions; });
  settle();
  EXPECT_EQ(nameOf(detail()), "FeedbackListViewController");
  EXPECT_EQ(completions, 2);
}

TEST_F(MTFeatureRouterTest, TheDrawerOpensByButtonAndByAnEdgeSwipeOverTheThreshold) {
  auto router = loggedInRouter(Idiom::Pad);
  auto s = split();
  EXPECT_EQ(s->masterWidth(), 0);
  // The menu button is the second of the left bar items; at() throws if the bar holds fewer,
  // instead of reading past the end.
  auto menuButton = s->detailContainerViewController()->navigationItem()->leftBarButtonItems().at(1);
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(menuButton));
  settle();
  EXPECT_EQ(s->masterWidth(), 220);
  EXPECT_EQ(s->detailViewContainer()->frame().origin.x, 220);
  // The detail keeps the full width and leaves the screen on the right: in a view 1024 wide it
  // spans x 220 to 1244 while the drawer is open.
  EXPECT_EQ(s->detailViewContainer()->frame().size.width, s->view()->width()) << "pushed, not squeezed";
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(menuButton));
  settle();
  EXPECT_EQ(s->masterWidth(), 0);
  // The button's two taps are counted as separate open and close events, and both are marked as
  // clicks, distinct from the swipe event further down.
  EXPECT_EQ(count("GA:DRAWER/OPEN/CLICK"), 1u);
  EXPECT_EQ(count("GA:DRAWER/CLOSE/CLICK"), 1u);

  // Of the two distances tried, 60 falls back and 81 opens, so the threshold lies between them.
  ASSERT_TRUE(ui::Interaction::edgePan(ui::RectEdge::Left, {60, 0}));
  settle();
  EXPECT_EQ(s->masterWidth(), 0) << "60 pt falls back";
  ASSERT_TRUE(ui::Interaction::edgePan(ui::RectEdge::Left, {81, 0}));
  settle();
  EXPECT_EQ(s->masterWidth(), 220);
  // One event after two swipes: the one that fell back is not reported.
  EXPECT_EQ(count("GA:DRAWER/OPEN/SWIPE"), 1u);
  // Closing an open drawer runs the completion; so does closing a closed one.
  int closed = 0;
  s->closeMenuAnimated(true, [&closed] { ++closed; });
  // Called before the first close has settled, so it can meet a drawer that is still on its way.
  // Both completions must run once each, which makes 2.
  s->closeMenuAnimated(false, [&closed] { ++closed; });
  settle();
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(s->masterWidth(), 0);
}

// The window's turn (F3) takes no time; the open drawer and the pushed detail follow the new size.
TEST_F(MTFeatureRouterTest, AnInstantTurnLaysTheOpenDrawerAndThePushedDetailOutForTheNewSize) {
  // The returned router is not needed here; the fixture keeps its own, through which split() and
  // detail() find their views.
  loggedInRouter(Idiom::Pad);
  auto s = split();
  auto menuButton = s->detailContainerViewController()->navigationItem()->leftBarButtonItems().at(1);
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(menuButton));
  settle();
  ASSERT_EQ(s->masterWidth(), 220);
  // Two turns one after the other, so the second layout starts from the frames left by the first
  // and not from those of the launch.
  for (const auto orientation : {ui::InterfaceOrientation::Portrait, ui::InterfaceOrientation::LandscapeRight}) {
    ui::Application::shared().rotate(orientation, 0);
    settle();
    // Forces the pending layout, because with a duration of 0 no animation runs that would lay the
    // views out on its way.
    ui::Interaction::layout();
    const ui::Size screen = ui::Application::shared().screenBounds().size;
    EXPECT_EQ(s->view()->bounds().size, screen);
    EXPECT_EQ(s->masterViewContainer()->frame(), (ui::Rect{0, 0, 220, screen.height}));
    // Worked through for a screen of 768 by 1024: the drawer covers x 0 to 220 and the detail x
    // 220 to 988, still 768 wide. A detail squeezed to 548 or left with the former orientation's
    // size would fail.
    EXPECT_EQ(s->detailViewContainer()->frame(), (ui::Rect{220, 0, screen.width, screen.height})) << "pushed, full width";
    auto menu = s->masterViewContainer()->subviews();
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.front()->frame().size, (ui::Size{220, screen.height})) << "the menu fills the drawer";
    auto shown = detail();
    ASSERT_TRUE(shown);
    // Converting to no view gives window coordinates, so the offsets of all containers in between
    // are included. Only the width and the lower edge are checked, as bars may take room at the
    // top.
    const auto inWindow = shown->view()->convertRectTo(shown->view()->bounds(), nullptr);
    EXPECT_EQ(inWindow.width(), screen.width);
    EXPECT_EQ(inWindow.maxY(), screen.height);
  }
}

TEST_F(MTFeatureRouterTest, ADragFollowsTheFingerUpTo219Points) {
  loggedInRouter(Idiom::Pad);
  auto s = split();
  ui::ScreenEdgePanGestureRecognizer pan;
  // The recognizer lives on the stack, so the shared pointer gets a deleter that does nothing. It
  // must be taken off the view before the test returns, or the view would keep a pointer to a dead
  // object.
  s->detailViewContainer()->addGestureRecognizer(std::shared_ptr<ui::GestureRecognizer>(&pan, [](auto*) {}));
  // The handler is called directly with three positions of one drag. 100 and 219 are followed; 260
  // goes beyond the limit and the drawer stays at 219. No end state is sent, so the drawer does
  // not go on to its open or closed width.
  for (double x : {100.0, 219.0, 260.0}) {
    pan.setDriverTranslation({x, 0});
    pan.drive(ui::GestureState::Changed, {x, 300});
    s->handleGesture(pan);
  }
  EXPECT_EQ(s->masterWidth(), 219);
  // A new shared pointer to the same address is enough, because shared pointers compare by the
  // address they hold.
  s->detailViewContainer()->removeGestureRecognizer(std::shared_ptr<ui::GestureRecognizer>(&pan, [](auto*) {}));
}

TEST_F(MTFeatureRouterTest, ARestrictedUserGetsTheRestrictedScreenAndNoDrawer) {
  StoredLogin login;
  login.staffMode = true;
  auto router = loggedInRouter(Idiom::Pad, login);
  ASSERT_TRUE(split());
  EXPECT_EQ(nameOf(detail()), "MTRestrictedUserModeViewController");
  EXPECT_FALSE(split()->isMenuBarButtonItemEnabled());
  // 150 points is well past the 81 that open an administrator's drawer, so the drawer staying shut
  // is due to the user and not to the distance. The gesture's own result is ignored; only the
  // width counts.
  ui::Interaction::edgePan(ui::RectEdge::Left, {150, 0});
  settle();
  EXPECT_EQ(split()->masterWidth(), 0);
  // The menu refuses every feature to this user.
  router->presentModuleWithIndex(1, true);
  settle();
  EXPECT_EQ(nameOf(detail()), "MTRestrictedUserModeViewController");
}

TEST_F(MTFeatureRouterTest, LeavingAndEnteringAdministratorModeSwapsTheDetailSideways) {
  auto router = loggedInRouter(Idiom::Pad);
  // Shows the reviews first, so that there is a feature other than the dashboard to come back to
  // at the end.
  router->presentModuleWithIndex(2, false);
  settle();
  router->disableAdminMode();
  settle();
  EXPECT_EQ(nameOf(detail()), "MTRestrictedUserModeViewController");
  EXPECT_FALSE(split()->isMenuBarButtonItemEnabled());
  // Administrator mode is restored before the restricted screen is dismissed, because features are
  // refused to a restricted user and the reviews have to come back.
  KVConfigurationManager::sharedMananger().setUserInAdminMode(true);
  bool done = false;
  router->dismissRestrictedUserViewControllerAnimated(true, [&done] { done = true; });
  settle();
  EXPECT_TRUE(done);
  EXPECT_EQ(nameOf(detail()), "FeedbackListViewController") << "the feature shown before";
  EXPECT_TRUE(split()->isMenuBarButtonItemEnabled());
}

TEST_F(MTFeatureRouterTest, TheMenuListsTheFeaturesAndFollowsEverySwitch) {
  auto router = loggedInRouter(Idiom::Pad);
  // The split view's first controller is the menu, and the detail side follows it.
  auto menu = std::dynamic_pointer_cast<MTMenuViewController>(split()->viewControllers().front());
  ASSERT_TRUE(menu);
  const auto features = router->allFeatures();
  // An assertion, since the lines below index into the list and a shorter one would be read past
  // its end.
  ASSERT_EQ(menu->featureMenuItems().size(), features.size());
  EXPECT_EQ(menu->featureMenuItems()[0]->title(), "Dashboard");
  EXPECT_EQ(menu->featureMenuItems()[3]->iconNameActive(), "ic_nav_payments_active");
  // The list has four or five features; the icon of the fifth is checked only when it is there.
  if (features.size() == 5) {
    EXPECT_EQ(features[4]->iconNameActive(), "ic_performance");
  }
  menu->tableview()->tapRow(ui::IndexPath::forRow(2, 0));
  settle();
  EXPECT_EQ(nameOf(detail()), "FeedbackListViewController");
  EXPECT_EQ(count("GA:DRAWER/FEEDBACK_CLICK"), 1u);
  // A switch from elsewhere (a dashboard box) moves the selection too.
  router->presentModuleWithIndex(3, false);
  settle();
  // With no selected row the optional is empty, and the next line would read through nothing.
  ASSERT_TRUE(menu->tableview()->indexPathForSelectedRow());
  EXPECT_EQ(menu->tableview()->indexPathForSelectedRow()->row, 3);
  // The dashboard row while another row's feature shows sends its event and switches.
  menu->tableview()->tapRow(ui::IndexPath::forRow(0, 0));
  settle();
  EXPECT_EQ(count("GA:DRAWER/DASHBOARD_CLICK"), 1u);
  EXPECT_EQ(nameOf(detail()), "MTDashboardViewController");
}

TEST_F(MTFeatureRouterTest, MenuIconsAreDrawnAtTheScaleOfTheScreen) {
  // The second argument is the screen's scale, which is not simply copied to the image: 1 gives
  // 1.25 and 3 gives 2.5. The ratio differs between the two, so neither a copy nor one fixed
  // factor would pass.
  auto low = MTMenuViewController::mt_iconImage("ic_nav_dashboard_active", 1);
  auto high = MTMenuViewController::mt_iconImage("ic_nav_dashboard_active", 3);
  ASSERT_TRUE(low && high);
  EXPECT_EQ(low->scale(), 1.25);
  EXPECT_EQ(high->scale(), 2.5);
  EXPECT_EQ(low->size().width, 18);
}

// The share of an image's pixels that are drawn (alpha above one half).
double inkedShare(const ui::Image& image, int fromX = 0, int toX = -1) {
  // A negative end means the whole width. Columns run from fromX up to but not including toX.
  if (toX < 0) toX = image.pixelWidth();
  int inked = 0;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = fromX; x < toX; ++x) inked += image.pixelAt(x, y).alpha > 0.5 ? 1 : 0;
  }
  // The share is taken of the examined columns alone: 324 inked pixels in 36 columns of 36 rows
  // give 0.25. The range must hold at least one column and the image one row, or the division is
  // by zero.
  return static_cast<double>(inked) / ((toX - fromX) * image.pixelHeight());
}

TEST_F(MTFeatureRouterTest, EveryMenuIconIsADrawnShapeOfItsOwn) {
  // A glyph the face lacks leaves a speck; a filled tile becomes a square once tinted.
  std::vector<std::string> pixels;
  // The items come from their static makers and not from a router's list, so the fifth icon is
  // examined even where the list would hold four.
  for (const auto& item : {MTFeatureRouter::dashboardItem(), MTFeatureRouter::dealsItem(), MTFeatureRouter::reviewsItem(),
                           MTFeatureRouter::paymentHistoryItem(), MTFeatureRouter::impactReportItem()}) {
    SCOPED_TRACE(item->iconNameActive());
    auto icon = MTMenuViewController::mt_iconImage(item->iconNameActive(), 2);
    ASSERT_TRUE(icon);
    // A template image is drawn in the tint colour through its alpha alone, which is why the shape
    // is judged by alpha and not by colour.
    EXPECT_EQ(icon->renderingMode(), ui::ImageRenderingMode::AlwaysTemplate);
    const double share = inkedShare(*icon);
    // The lower bound rejects a mere speck, the upper one a filled tile, whose share would be
    // close to 1.
    EXPECT_GT(share, 0.12);
    EXPECT_LT(share, 0.8);
    std::string mask;
    // Samples every third pixel in both directions into one string, so an icon of 45 by 45 pixels
    // gives 225 characters. That is coarse enough to ignore the odd edge pixel and still tells
    // shapes apart.
    for (int y = 0; y < icon->pixelHeight(); y += 3) {
      for (int x = 0; x < icon->pixelWidth(); x += 3) mask += icon->pixelAt(x, y).alpha > 0.5 ? '#' : '.';
    }
    // Compared with the earlier masks only, which covers each pair once.
    for (const auto& other : pixels) EXPECT_NE(mask, other) << "two features share an icon";
    pixels.push_back(mask);
  }
}

TEST_F(MTFeatureRouterTest, TheDrawerBarShowsTheWholeLogoUnsquashed) {
  auto logo = ui::Image::named("logo_kolvane_merchant");
  ASSERT_TRUE(logo);
  // The name ends inside the image: nothing is drawn in its last columns, and its last quarter
  // holds the end of the name.
  const int w = logo->pixelWidth();
  // For an image 400 pixels wide this looks at columns 398 and 399, which must be empty; the next
  // check looks at 300 to 397, which must hold part of the name. Together they rule out both a
  // cut-off name and one that ends too early.
  EXPECT_EQ(inkedShare(*logo, w - 2, w), 0.0);
  EXPECT_GT(inkedShare(*logo, w * 3 / 4, w - 2), 0.02);
  // The bar takes the image at its size from below the status bar: the logo's square tile stays
  // square (16, 12 to 40, 36 in the bar).
  ui::Application::shared().setIdiom(Idiom::Pad);
  // No router is started in this test, so the idiom is set by hand before the bar is drawn.
  auto bar = MTMenuViewController::mt_barImage(44);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->size(), (ui::Size{220, 44}));
  const double scale = bar->scale();
  // Takes points and truncates to whole pixels: at scale 2 the point 18, 14 reads pixel 36, 28.
  auto at = [&](double x, double y) { return bar->pixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
  const auto green = UIColorMerchant::MTKolvaneGreenColor();
  // The four points lie 2 inside the corners of the tile, which spans 16 to 40 across and 12 to 36
  // down. A logo squeezed in either direction would leave at least one of them off the green.
  for (const auto& p : std::vector<ui::Point>{{18, 14}, {38, 14}, {18, 34}, {38, 34}}) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_NEAR(at(p.x, p.y).green, green.green, 0.08);
    EXPECT_NEAR(at(p.x, p.y).red, green.red, 0.08);
  }
  EXPECT_EQ(at(28, 40).green, 1.0) << "below the tile the bar is white";
}

TEST_F(MTFeatureRouterTest, ContactSupportHandsTheFormTheSubjectAndTheMerchant) {
  struct Handed {
    std::string subject;
    std::optional<std::string> merchantId;
    std::optional<std::string> merchantName;
    std::shared_ptr<ui::ViewController> from;
  };
  // A support form that shows nothing: it records what the router hands over, so the arguments can
  // be checked without a screen.
  class SupportForm : public MTAbstractPresenter, public MTSupportFormPresenterProtocol {
   public:
    explicit SupportForm(std::shared_ptr<std::vector<Handed>> handed) : handed_(std::move(handed)) {}
    using MTAbstractPresenter::presentViewFromViewController;
    // Overriding this overload hides the base class's others of the same name; the using
    // declaration above keeps them callable.
    void presentViewFromViewController(const std::shared_ptr<ui::ViewController>& from, const std::string& subject,
                                       const std::optional<std::string>& merchantId,
                                       const std::optional<std::string>& merchantName) override {
      handed_->push_back({subject, merchantId, merchantName, from});
    }

   private:
    std::shared_ptr<std::vector<Handed>> handed_;
  };
  // Shared, because the router makes the presenter later through the factory and may let it go
  // before the test reads the record.
  auto handed = std::make_shared<std::vector<Handed>>();
  MTRouterModules::registerPresenterClass("MTSupportFormPresenter",
                                          [handed] { return std::make_shared<SupportForm>(handed); });
  auto router = loggedInRouter(Idiom::Pad);
  // From the support popover: it closes first.
  ui::Storyboard::registerScene("MTConfigActions", "actions", [] { return std::make_shared<ui::ViewController>(); }, true);
  router->presentSupportViewControllerPopoverPointingAtCustomView(std::make_shared<ui::View>(ui::Rect(700, 10, 44, 44)));
  settle();
  ASSERT_TRUE(router->popoverPresentationController());
  router->presentContactSupportViewControllerAnimated(true);
  settle();
  EXPECT_FALSE(router->popoverPresentationController());
  ASSERT_EQ(handed->size(), 1u);
  EXPECT_EQ(handed->front().subject, "Support request from the merchant app");
  // An optional compared with a plain string is also unequal when it is empty, so a missing
  // merchant fails here without a separate check.
  EXPECT_EQ(handed->front().merchantId, "10001");
  EXPECT_EQ(handed->front().merchantName, "Blue Door Bakery");
  // The form starts from the root and not from the support popover, which has closed by then and
  // could not carry it.
  EXPECT_EQ(handed->front().from, router->mtRootViewController());
}

TEST_F(MTFeatureRouterTest, TheSupportRowsCloseThePopoverAndOpenTheirScreensOverTheContent) {
  registerModule("KVFAQWebViewControllerBuilder", "FAQWebViewController");
  registerModule("MTOnboardingPresenter", "MTOnboardingViewController");
  ui::Storyboard::registerScene("MTConfigActions", "actions", [] { return std::make_shared<ui::ViewController>(); }, true);
  auto router = loggedInRouter(Idiom::Pad);
  struct Case {
    std::string screen;
    std::function<void(int&)> open;
    std::string event;
  };
  // Each case wraps one router call behind the same signature, so the loop can count the
  // completion in the same way for both. An empty event means that no event is checked for that
  // screen.
  const std::vector<Case> cases{
      {"FAQWebViewController", [&](int& done) { router->presentFAQViewControllerAnimated(false, [&done] { ++done; }); },
       "GA:FAQ/OPENED_FROM_MENU"},
      {"MTOnboardingViewController",
       [&](int& done) { router->presentOnboardingViewControllerAnimated(false, [&done] { ++done; }); }, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    router->presentSupportViewControllerPopoverPointingAtCustomView(std::make_shared<ui::View>(ui::Rect(900, 10, 44, 44)));
    settle();
    ASSERT_TRUE(router->popoverPresentationController());
    // The anchor at 900 with a height of 44 becomes a source rectangle at 896 with a height of 60:
    // 4 further left and 16 taller, with the width and the top unchanged.
    EXPECT_EQ(router->popoverPresentationController()->sourceRect(), (ui::Rect{896, 10, 44, 60}));
    // Forgets the calls of the launch and of the popover, so that the event counted below belongs
    // to this case.
    calls_->clear();
    int done = 0;
    c.open(done);
    settle();
    EXPECT_FALSE(router->popoverPresentationController());
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(router->mtRootViewController()->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->modalPresentationStyle(), ui::ModalPresentationStyle::OverCurrentContext);
    EXPECT_EQ(nameOf(presented->viewControllers().front()), c.screen);
    EXPECT_EQ(done, 1);
    if (!c.event.empty()) {
      EXPECT_EQ(count(c.event), 1u);
    }
    // Closes the screen so that the next case opens its popover on a root without a modal.
    presented->dismiss(false);
    settle();
  }
}

TEST_F(MTFeatureRouterTest, AReviewsPushOpensOnItsFilterAndTheUnpauseScreenWaitsForAQuietRoot) {
  auto router = loggedInRouter(Idiom::Phone);
  // The same merchant object is changed in place below, so the router sees the change without a
  // new login.
  auto merchant = configuration()->appUser()->merchantLogin();
  // Without the merchant's dashboard information the un-pause screen is not safe.
  merchant->setDashboardInfo(nullptr);
  EXPECT_FALSE(router->isSafeToPresentUnpauseUI());
  merchant->setDashboardInfo(KVDashboardInfo::createEntity());
  EXPECT_TRUE(router->isSafeToPresentUnpauseUI());
  // The 2 is the filter's segment; it has to reach the screen, which reports it as segment:2.
  router->presentReviewsViewControllerAnimated(false, 2);
  settle();
  EXPECT_EQ(count("segment:2"), 1u);
  auto presented = router->mtRootViewController()->presentedViewController();
  ASSERT_TRUE(presented);
  EXPECT_EQ(presented->modalPresentationStyle(), ui::ModalPresentationStyle::OverCurrentContext);
  EXPECT_EQ(nameOf(router->activeFeatureViewController()), "FeedbackListViewController");
  // The merchant still has the dashboard information set above, so the modal alone turns the
  // answer to false.
  EXPECT_FALSE(router->isSafeToPresentUnpauseUI()) << "a modal is on the root";
}

TEST_F(MTFeatureRouterTest, FeaturesNotBuiltShowTheirStandInScreenWithTheirTitle) {
  // With the registered presenters gone, each module name falls through to the fallback factory.
  // This must precede the launch, since the first dashboard is already built through it.
  MTRouterModules::reset();
  MTRouterModules::setFallbackFactory(
      [](const std::string& name) { return std::make_shared<MTFeaturePlaceholderPresenter>(name); });
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    auto router = loggedInRouter(idiom);
    if (idiom == Idiom::Pad) {
      // An administrator gets the dashboard's stand-in, not the staff screen, and the menu.
      EXPECT_EQ(nameOf(detail()), MTFeaturePlaceholderPresenter::kScreenClassName);
      // All placeholder screens share one class name, so only the title tells which feature is
      // meant.
      EXPECT_EQ(split()->detailContainerViewController()->titleLabel()->text(), "Dashboard");
      EXPECT_TRUE(split()->isMenuBarButtonItemEnabled());
      ASSERT_TRUE(MTFloatingActionViewProtocol::sharedView());
      EXPECT_TRUE(MTFloatingActionViewProtocol::sharedView()->isVisible()) << "the dashboard shows the button";
      router->presentModuleWithIndex(1, false);
      settle();
      EXPECT_EQ(router->presentedFeatureIndex(), 1u);
      EXPECT_EQ(split()->detailContainerViewController()->titleLabel()->text(), "Campaigns");
    } else {
      auto navigation =
          std::dynamic_pointer_cast<ui::NavigationController>(router->mtRootViewController()->visibleViewController());
      ASSERT_TRUE(navigation);
      std::dynamic_pointer_cast<MTMenuViewController>(navigation->viewControllers().front())
          ->tableview()->tapRow(ui::IndexPath::forRow(3, 0));
      settle();
      // The menu and one pushed screen: the tap must push exactly once.
      ASSERT_EQ(navigation->viewControllers().size(), 2u);
      EXPECT_EQ(nameOf(navigation->viewControllers().back()), MTFeaturePlaceholderPresenter::kScreenClassName);
      EXPECT_EQ(navigation->viewControllers().back()->title(), "Payments");
    }
    // A link's custom modal and the floating button's redemption lead to a stand-in too.
    router->presentDealsListCustomModalAnimated(false);
    settle();
    EXPECT_EQ(router->activeFeatureViewController()->title(), "Campaigns");
    // Takes the modal away before redemption is asked for, so that the next title read can only
    // come from the redeem screen.
    router->mtRootViewController()->presentedViewController()->dismiss(false);
    settle();
    router->presentRedemptionViewControllerAnimated(false);
    settle();
    EXPECT_EQ(router->activeFeatureViewController()->title(), "Redeem");
  }
}

TEST_F(MTFeatureRouterTest, CustomModalsAndRefreshesFollowTheActiveFeature) {
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    registerPhoneDashboard();
    auto router = loggedInRouter(idiom);
    // The dashboard is showing, so a refresh of the deals has nothing to tell and answers false.
    EXPECT_FALSE(router->refreshDealsListIfActiveFeature());
    router->presentDealsListCustomModalAnimated(true);
    settle();
    // For a custom modal the router answers with the screen inside, so the way to the presented
    // navigation leads up from it.
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(router->activeModalViewController()
                                                                             ->navigationController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
    EXPECT_TRUE(router->customPresentationController());
    EXPECT_TRUE(router->isDealsListActiveFeature());
    EXPECT_TRUE(router->refreshDealsListIfActiveFeature());
    EXPECT_EQ(count("refresh:MTDealsViewController"), 1u);

    // Asked for while the deals list is still up: the details have to become the active feature
    // without the test closing the list first.
    router->presentDealDetailsCustomModalForDeal("0b7a6c9e-51f4-4f57-9a57-3c7a2f0f5e11", true);
    settle();
    EXPECT_TRUE(router->isDealDetailsActiveFeatureForDeal("0b7a6c9e-51f4-4f57-9a57-3c7a2f0f5e11"));
    // A refresh for a deal needs both the details screen and the same deal identifier. Another
    // identifier answers false although a details screen is open.
    EXPECT_FALSE(router->refreshDealDetailsIfActiveFeatureForDeal("another"));
    EXPECT_TRUE(router->refreshDealDetailsIfActiveFeatureForDeal("0b7a6c9e-51f4-4f57-9a57-3c7a2f0f5e11"));
    // One call in total after one refused and one accepted refresh.
    EXPECT_EQ(count("viewReady:DealDetailViewController"), 1u);
    calls_->clear();
  }
}

// A screen that reports each time it is told the application became active.
class ActivatedScreen : public FeatureScreen {
 public:
  // The base is initialised before the members, so it gets its name before the string is moved
  // into name_.
  ActivatedScreen(std::string name, Calls calls) : FeatureScreen(name), name_(std::move(name)), calls_(std::move(calls)) {}
  void becomeActiveUpdate() override { calls_->push_back("becomeActive:" + name_); }

 private:
  std::string name_;
  Calls calls_;
};

// A feature module whose screen is a container showing one child screen (the payments
// container, the bookings containers); both screens belong to the module.
class ContainerPresenter : public MTAbstractPresenter, public MTFeatureRefreshProtocol {
 public:
  ContainerPresenter(std::string container, std::string child, Calls calls)
      : container_(std::move(container)), child_(std::move(child)), calls_(std::move(calls)) {}
  std::shared_ptr<ui::ViewController> prepareViewForPresentation() override {
    auto screen = std::make_shared<FeatureScreen>(container_);
    configureDependenciesForView(screen);
    auto child = std::make_shared<ActivatedScreen>(child_, calls_);
    // The module hands itself to the child, which needs a module already owned by a shared
    // pointer; both factories below create it with make_shared.
    child->setPresenter(shared_from_this());
    // The usual order for child controllers: add the child, add its view, then tell it that the
    // move is complete.
    screen->addChildViewController(child);
    screen->view()->addSubview(child->view());
    child->didMoveToParentViewController(screen);
    return screen;
  }
  // Records the container's name even when the child is what the user sees, so a call to the
  // module can be told from one to the child screen.
  void eventRefreshView() override { calls_->push_back("refresh:" + container_); }
  void eventUpdatePendingView() override { calls_->push_back("updatePending:" + container_); }

 private:
  std::string container_;
  std::string child_;
  Calls calls_;
};

TEST_F(MTFeatureRouterTest, EachFeatureRefreshesItsOpenScreenAsItsTableSays) {
  enum class Kind { Payments, Bookings, Feedbacks };
  struct Case {
    std::string name;
    Idiom idiom;
    Kind kind;
    std::string container;  // the screen presented ("" none)
    std::string child;      // its child screen ("" a plain screen)
    // True means that the feature is open, not that a screen was told anything: bookings on the
    // calendar answer true with an empty call.
    bool active;            // what the refresh answers
    std::string call;       // what the open screen was told ("" nothing)
  };
  const std::vector<Case> cases{
      {"tablet payments container", Idiom::Pad, Kind::Payments, "PaymentHistoryContainerViewController",
       "MTPaymentHistoryViewController", true, "refresh:PaymentHistoryContainerViewController"},
      {"phone payment list", Idiom::Phone, Kind::Payments, "MTPaymentHistoryViewController", "", true,
       "refresh:MTPaymentHistoryViewController"},
      {"nothing open", Idiom::Pad, Kind::Payments, "", "", false, ""},
      {"tablet bookings on pending", Idiom::Pad, Kind::Bookings, "MTBookingViewController",
       "MTBookingPendingViewController", true, "updatePending:MTBookingViewController"},
      {"tablet bookings on the calendar", Idiom::Pad, Kind::Bookings, "MTBookingViewController",
       "MTBookingCalendarViewController", true, ""},
      {"phone bookings on the inbox", Idiom::Phone, Kind::Bookings, "KVBookingContainerViewController",
       "KVBookingInboxViewController", true, "becomeActive:KVBookingInboxViewController"},
      {"phone bookings on the calendar", Idiom::Phone, Kind::Bookings, "KVBookingContainerViewController",
       "KVBookingCalendarViewController", true, ""},
      {"reviews list", Idiom::Pad, Kind::Feedbacks, "FeedbackListViewController", "", true,
       "refresh:FeedbackListViewController"},
      {"reply editor", Idiom::Pad, Kind::Feedbacks, "FeedbackListReplyViewController", "", true, ""},
      {"reviews actions", Idiom::Phone, Kind::Feedbacks, "FeedbackListActionsViewController", "", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only payments have a presenter that depends on the idiom, a container on the tablet and a
    // plain list on the phone. Registering under the wrong name would leave the default module in
    // place.
    const std::string presenter = c.kind == Kind::Payments
                                      ? (c.idiom == Idiom::Pad ? "MTPaymentHistoryContainerPresenter" : "MTPaymentHistoryPresenter")
                                      : c.kind == Kind::Bookings ? "MTBookingPresenter" : "FeedbackListPresenter";
    // Copies for the factories to capture. They outlive this part of the loop, and a copied
    // pointer to the call list spares them a reference to the fixture itself.
    auto calls = calls_;
    const auto container = c.container;
    const auto child = c.child;
    if (!child.empty()) {
      MTRouterModules::registerPresenterClass(presenter, [container, child, calls] {
        return std::make_shared<ContainerPresenter>(container, child, calls);
      });
      // Bookings can also be opened from a storyboard scene, so the same container is offered on
      // both paths.
      ui::Storyboard::registerScene("KVBookings", "bookings", [container, child, calls] {
        auto module = std::make_shared<ContainerPresenter>(container, child, calls);
        return module->prepareViewForPresentation();
      }, true);
    } else if (!container.empty()) {
      registerModule(presenter, container);
    }
    auto router = loggedInRouter(c.idiom);
    if (!container.empty()) {
      if (c.kind == Kind::Payments) router->presentPaymentsCustomModalAnimated(false);
      if (c.kind == Kind::Bookings) router->presentBookingCustomModalAnimated(false);
      if (c.kind == Kind::Feedbacks) router->presentFeedbacksCustomModalAnimated(false);
      settle();
      // Makes sure that the intended screen is really open; otherwise a refresh that tells nothing
      // could pass for the wrong reason.
      ASSERT_EQ(nameOf(router->activeFeatureViewController()), container);
    }
    // Drops what the launch and the presentation recorded. The comparison below is with the whole
    // list, so only the refresh may add to it.
    calls_->clear();
    bool answered = false;
    if (c.kind == Kind::Payments) answered = router->refreshPaymentListIfActiveFeature();
    if (c.kind == Kind::Bookings) answered = router->refreshBookingIfActiveFeature();
    if (c.kind == Kind::Feedbacks) answered = router->refreshFeedbacksIfActiveFeature();
    EXPECT_EQ(answered, c.active);
    std::vector<std::string> expected;
    if (!c.call.empty()) expected.push_back(c.call);
    // Exact equality: an extra call, or one to the child instead of the container, fails as surely
    // as a missing one.
    EXPECT_EQ(*calls_, expected);
    // Both registries are emptied before the defaults go back in; otherwise a container registered
    // for this case would also answer in the next one.
    MTRouterModules::reset();
    ui::Storyboard::clearRegistry();
    registerDefaultModules();
  }
}

TEST_F(MTFeatureRouterTest, TheMenuRowsFollowTheAccessLevelAndTheMode) {
  struct Case {
    std::string name;
    long accessLevel;
    bool staffMode;
    bool features;  // all features, else the dashboard alone (phone) or the restricted screen (tablet)
  };
  // Full access needs both access level 1 and staff mode off. Each of the other two rows breaks
  // one of these conditions and must give the same restricted result.
  const std::vector<Case> cases{{"administrator", 1, false, true},
                                {"administrator in staff mode", 1, true, false},
                                {"redemption only", 2, false, false}};
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + (idiom == Idiom::Pad ? " tablet" : " phone"));
      StoredLogin login;
      login.accessLevel = c.accessLevel;
      login.staffMode = c.staffMode;
      auto router = loggedInRouter(idiom, login);
      const auto all = router->allFeatures().size();
      if (idiom == Idiom::Phone) {
        auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(router->mtRootViewController()->visibleViewController());
        ASSERT_TRUE(navigation);
        auto menu = std::dynamic_pointer_cast<MTMenuViewController>(navigation->viewControllers().front());
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->featureMenuItems().size(), c.features ? all : 1u);
        // The table is asked as well as the model behind it, so rows that were filtered but not
        // reloaded would show.
        EXPECT_EQ(menu->tableview()->numberOfRows(0), static_cast<int>(c.features ? all : 1u));
      } else {
        ASSERT_TRUE(split());
        EXPECT_EQ(nameOf(detail()), c.features ? "MTDashboardViewController" : "MTRestrictedUserModeViewController");
        EXPECT_EQ(split()->isMenuBarButtonItemEnabled(), c.features);
      }
      // The menu's request for payments opens them only for those allowed.
      router->presentModuleWithIndex(3, false);
      settle();
      const auto shown = idiom == Idiom::Pad ? detail() : router->activeFeatureViewController();
      // Compares two truths, so it checks both ways: payments must appear for a user with all
      // features and must not for the others.
      EXPECT_EQ(nameOf(shown) == "MTPaymentHistoryViewController", c.features);
      // Logged out and the user let go, so that the next case logs in with its own stored login.
      router->presentLoginScreenViewControllerAndLogout();
      settle();
      configuration()->setAppUser(nullptr);
    }
  }
}

TEST_F(MTFeatureRouterTest, ANotificationModalReplacesAnOverCurrentContextModalOnly) {
  auto router = loggedInRouter(Idiom::Pad);
  router->presentPaymentViewControllerAnimated(true);
  settle();
  auto first = router->mtRootViewController()->presentedViewController();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->modalPresentationStyle(), ui::ModalPresentationStyle::OverCurrentContext);
  // Asked for while the payments modal is still presented: the router has to take that one down
  // and then show its own, which is why the two objects must differ.
  router->presentRedemptionViewControllerAnimated(true);
  settle();
  auto second = router->mtRootViewController()->presentedViewController();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(nameOf(router->activeModalViewController()), "MTRedeemViewController");
  // A form sheet stays, and nothing is shown over it.
  second->dismiss(false);
  settle();
  auto sheet = std::make_shared<ui::ViewController>();
  sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
  router->presentViewController(sheet, false);
  // The sheet was presented just before, without settling in between, so the router has to respect
  // it from the moment it is presented.
  router->presentBookingViewControllerAnimated(true);
  settle();
  EXPECT_EQ(router->mtRootViewController()->presentedViewController(), sheet);
}

TEST_F(MTFeatureRouterTest, PushPathsRespectTheUsersAccess) {
  StoredLogin login;
  login.staffMode = true;
  auto router = loggedInRouter(Idiom::Phone, login);
  bool done = false;
  // The completion runs although the screen is refused, so a caller that continues there is not
  // stuck.
  router->presentPaymentViewControllerAnimated(true, [&done] { done = true; });
  settle();
  EXPECT_TRUE(done);
  EXPECT_FALSE(router->mtRootViewController()->presentedViewController());
  router->presentReviewsViewControllerAnimated(true, 2);
  settle();
  EXPECT_FALSE(router->mtRootViewController()->presentedViewController());
  // Redemption is open to everyone.
  router->presentRedemptionViewControllerAnimated(true);
  settle();
  EXPECT_TRUE(router->mtRootViewController()->presentedViewController());
}

TEST_F(MTFeatureRouterTest, GoingBackToTheDashboardClosesModalsAndPushedScreens) {
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    registerPhoneDashboard();
    auto router = loggedInRouter(idiom);
    if (idiom == Idiom::Pad) {
      router->presentModuleWithIndex(1, false);
      settle();
      // Puts a screen on top of the feature's own, so that going back has to clear the detail's
      // stack as well as the modal and the switch to index 1.
      split()->detailViewNavigationController()->pushViewController(std::make_shared<FeatureScreen>("Pushed"), false);
    }
    router->presentDealsListCustomModalAnimated(false);
    settle();
    int done = 0;
    router->goToDashboardAnimated(false, idiom == Idiom::Phone, [&done] { ++done; });
    settle();
    // Several things are closed on the way, yet the caller hears of it once.
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(router->isDashboardActive()) << nameOf(router->activeFeatureViewController());
    EXPECT_FALSE(router->mtRootViewController()->presentedViewController());
  }
}

TEST_F(MTFeatureRouterTest, PopoversKeepTheirDistanceFromTheRightEdge) {
  auto router = loggedInRouter(Idiom::Pad);
  ui::Storyboard::registerScene("MTUserAccountActions", "actions", [] { return std::make_shared<ui::ViewController>(); }, true);
  auto anchor = std::make_shared<ui::View>(ui::Rect(668, 10, 44, 44));
  router->presentAccountSettingsViewControllerPopoverPointingAtCustomView(anchor);
  settle();
  auto popover = router->popoverPresentationController();
  ASSERT_TRUE(popover);
  EXPECT_EQ(popover->sourceRect().size.height, 60);
  EXPECT_EQ(router->popoverRightMargin(), 100);
  // A rectangle such as the popover would propose after a change of layout. The router corrects it
  // in place: in a view 1024 wide the x of 10 becomes 924, leaving the margin of 100.
  ui::Rect moved{10, 10, 44, 60};
  std::shared_ptr<ui::View> in;
  router->willRepositionPopover(*popover, moved, in);
  EXPECT_EQ(moved.origin.x, router->mtRootViewController()->view()->width() - 100);
  // Sign-out from the popover: it closes first, then the login screen comes.
  router->presentLoginScreenViewControllerAndLogout();
  settle();
  EXPECT_FALSE(router->popoverPresentationController());
  EXPECT_EQ(nameOf(router->mtRootViewController()->visibleViewController()), "MTStoredLoginViewController");
}

}  // namespace
}  // namespace router_test

namespace router_test {
namespace {

TEST_F(MTFeatureRouterTest, SignOutLogsOutAndKeepsTheOtherLoginKeys) {
  // Staff mode is switched on so that its key is really in the defaults and its removal can be
  // observed.
  StoredLogin login;
  login.staffMode = true;
  auto router = loggedInRouter(ui::UserInterfaceIdiom::Phone, login);
  // Keeps the user object beyond the log-out, so that its own token and password can be checked as
  // well as the stores.
  auto user = configuration()->appUser();
  ASSERT_TRUE(user);
  // Puts an experiment in first; an empty list after the log-out then means that it was cleared.
  MTGroundControl::sharedInstance().updateExperiments(
      foundation::Json::array({{{"experiment", "mx-app-example"}, {"variant", "A"}, {"bucket", 1}}}));
  int cleanups = 0;
  // The observer counts through a reference to a local variable, so it is removed again before the
  // test ends.
  auto token = foundation::NotificationCenter::defaultCenter().addObserver(
      MTCleanupDeeplinkDataNotification, [&](const auto&) { ++cleanups; });
  router->presentLoginScreenViewControllerAndLogout();
  settle();
  foundation::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_FALSE(user->token());
  EXPECT_FALSE(user->loginPassword());
  EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));
  EXPECT_FALSE(foundation::UserDefaults::standard().object(kUserStaffMode));
  EXPECT_TRUE(MTGroundControl::sharedInstance().experiments().empty());
  EXPECT_EQ(cleanups, 1);
  // The user's identifier survives the log-out, but as the next check shows it is not enough for
  // an automatic login.
  EXPECT_EQ(KVBasicStore::stringForKey(kUserIdStoreKey), "900001");
  EXPECT_FALSE(KVConfigurationManager::sharedMananger().autologin());
  ASSERT_TRUE(router->automaticLoginResult());
  EXPECT_FALSE(*router->automaticLoginResult());
}

// The push registrations as the log-out meets them: its withdrawal rewrites their record in the
// secret store.
class RecordWritingPushRegistration : public RecordingPushRegistration {
 public:
  using RecordingPushRegistration::RecordingPushRegistration;
  // Goes to the same secret store as the log-out's own removal, so it uses up one of the writes
  // that the next test counts.
  void unregisterForNotificationChannels() override {
    KVBasicStore::setInKeyChainNilString(foundation::Secret("{\"b\":{\"state\":\"withdraw\"}}"),
                                         kPushRegistrationRecordStoreKey);
  }
};

// A log-out's secrets leave the secret store in one write, its first: a process killed after any
// write of the log-out (the store refuses every write after the first N, as the disk is left
// then) leaves the whole login, untouched, or none of it, never a login name or password without
// its token; the push registrations' record stays. The next start then restores the login only
// when the log-out wrote nothing, and finds nothing of it otherwise.
TEST_F(MTFeatureRouterTest, ALogOutKilledAfterAnyWriteLeavesTheWholeLoginOrNone) {
  // Has to be in place before the log-outs below, so that each contains a second writer to the
  // secret store.
  KVPushRegistrationManagerProtocol::setShared(std::make_shared<RecordWritingPushRegistration>(log_));
  const std::vector<const char*> secrets = {kUserTokenStoreKey, kUserNameStoreKey, kUserPasswordStoreKey};
  // Lifts the write limit even when an assertion leaves the test early; the key store is shared,
  // and later tests could not write otherwise.
  struct Restore {
    ~Restore() { foundation::Keychain::standard().setFailWritesAfter(std::nullopt); }
  } restore;
  // A start's object store: nothing in memory, the defaults file read.
  auto freshStore = [] {
    auto& manager = KVConfigurationManager::sharedMananger();
    manager.setConfiguration(nullptr);
    // A failed assertion returns only from this lambda, so the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test too. The store is rebuilt before the defaults are
    // read, as at a start.
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
    manager.loadUserDefaultsFromFile();
  };
  // From no write at all to three. With 0 the disk keeps the whole login; with 1 the secrets must
  // already be gone although the push record's rewrite is refused; 2 and 3 let later writes
  // through and must not change that.
  for (int writes = 0; writes <= 3; ++writes) {
    SCOPED_TRACE(std::to_string(writes) + " writes reach the disk");
    ASSERT_NO_FATAL_FAILURE(freshStore());
    // Empties the store and puts back only the push record, so the secrets counted later can only
    // come from this pass's login.
    ASSERT_TRUE(foundation::Keychain::standard().removeAll());
    ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(foundation::Secret("{\"b\":{}}"), kPushRegistrationRecordStoreKey));
    auto router = loggedInRouter(ui::UserInterfaceIdiom::Pad);
    ASSERT_TRUE(router->automaticLoginResult().value_or(false));

    // Set after the login, whose own writes would otherwise use up the allowance.
    foundation::Keychain::standard().setFailWritesAfter(writes);
    router->presentLoginScreenViewControllerAndLogout();
    settle();
    foundation::Keychain::standard().setFailWritesAfter(std::nullopt);

    // A second key store object on the same file reads what reached the disk, independent of what
    // the shared one still holds in memory.
    const foundation::Keychain disk("after-the-kill", foundation::Keychain::standard().filePath());
    std::size_t left = 0;
    for (const char* key : secrets) left += disk.get(key) ? 1 : 0;
    EXPECT_TRUE(left == 0 || left == secrets.size()) << left << " of the login's secrets left";
    // Stricter than the line before: it also fixes which pass leaves what, three secrets after 0
    // writes and none after 1, 2 or 3.
    EXPECT_EQ(left, writes == 0 ? secrets.size() : 0u) << "one write takes them all";
    EXPECT_TRUE(disk.get(kPushRegistrationRecordStoreKey)) << "the push registrations' record is not the log-out's";

    // The next start, from what the disk holds.
    foundation::Keychain::resetStandardForTesting();
    // Together with the reset above this drops what was held in memory, so the login attempt below
    // works from the files alone.
    ASSERT_NO_FATAL_FAILURE(freshStore());
    const bool restored = KVConfigurationManager::sharedMananger().autologin();
    EXPECT_EQ(restored, left == secrets.size());
    for (const char* key : {kUserNameStoreKey, kUserPasswordStoreKey}) {
      // A name or password without a restored login would be a leftover of the log-out, so their
      // presence must match the login's result exactly.
      EXPECT_EQ(KVBasicStore::stringInKeyChainForKey(key).has_value(), restored) << key;
    }
    // Lets the router and its window go before the next pass creates its own and clears the stores
    // beneath them.
    router_.reset();
    window_.reset();
  }
}

}  // namespace
}  // namespace router_test
