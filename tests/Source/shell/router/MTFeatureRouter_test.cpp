#include "tests/Source/shell/router/RouterFixture.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/router/MTMenuViewController.h"
#include "Source/shell/router/MTRestrictedUserModeViewController.h"
#include "Source/uikit/CustomPresentationController.h"
#include "platform/ui/TableView.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "platform/ui/Image.h"
#include "Source/shell/module/MTDetailViewNavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/BarButtonItem.h"

namespace router_test {
namespace {

using Idiom = ui::UserInterfaceIdiom;

class MTFeatureRouterTest : public RouterFixture {};

// The phone dashboard as a storyboard scene: a navigation whose root is the dashboard screen.
void registerPhoneDashboard() {
  ui::Storyboard::registerScene(
      "KVDashboard", "dashboard",
      [] { return KVOrientedNavigationController::withRoot(std::make_shared<FeatureScreen>("KVDashboardViewController")); },
      true);
}

TEST_F(MTFeatureRouterTest, ALaunchWithAStoredLoginShowsTheTabletSplitViewWithTheDashboard) {
  auto router = loggedInRouter(Idiom::Pad);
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
  auto navigation = std::dynamic_pointer_cast<KVOrientedNavigationController>(
      router->mtRootViewController()->visibleViewController());
  ASSERT_TRUE(navigation);
  EXPECT_EQ(nameOf(router->activeFeatureViewController()), "KVDashboardViewController");
  // On the phone the root container's child stands in for the root.
  EXPECT_EQ(router->activeModalViewController(), navigation);
  EXPECT_TRUE(router->isDashboardActive());
  EXPECT_FALSE(router->splitViewController());
}

TEST_F(MTFeatureRouterTest, WithoutAPhoneDashboardThePhoneShowsTheFeatureMenuInANavigationStack) {
  auto router = loggedInRouter(Idiom::Phone);
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(router->mtRootViewController()->visibleViewController());
  ASSERT_TRUE(navigation);
  auto menu = std::dynamic_pointer_cast<MTMenuViewController>(navigation->viewControllers().front());
  ASSERT_TRUE(menu);
  ASSERT_GE(menu->featureMenuItems().size(), 4u);
  menu->tableview()->tapRow(ui::IndexPath::forRow(1, 0));
  settle();
  EXPECT_EQ(nameOf(navigation->viewControllers().back()), "MTDealsViewController");
  EXPECT_TRUE(router->isDealsListActiveFeature());
  EXPECT_EQ(count("GA:DRAWER/REDEMPTION_CLICK"), 1u);
}

TEST_F(MTFeatureRouterTest, ThePhoneDashboardRedeemsThroughItsBarItemForEveryUser) {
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
    ASSERT_TRUE(ui::Interaction::tapBarButtonItem(redeem));
    settle();
    EXPECT_EQ(nameOf(router->activeModalViewController()), "MTRedeemViewController");
    router->dismissModalViewControllerAnimated(false);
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
  router->presentModuleWithIndex(2, true);
  settle();
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(MTFeatureRouterTest, ALaunchWithoutAStoredLoginShowsTheLoginScreenInPlace) {
  auto router = makeRouter(Idiom::Pad);
  router->setupInitialApplicationEntryPoint();
  settle();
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
    auto before = router->mtRootViewController()->visibleViewController();
    // The slide is read from the animator's records, kept only when a test asks.
    ui::Animator::shared().setRecording(true);
    ui::Animator::shared().clearRecords();
    router->presentLoginScreenViewControllerAndLogout();
    // The incoming view starts left of the container.
    auto root = router->mtRootViewController();
    EXPECT_EQ(root->mt_startFrameForTransitionDirection(MTTransitionDirectionBackward).origin.x, -root->containerView()->width());
    settle();
    EXPECT_EQ(nameOf(root->visibleViewController()), "MTStoredLoginViewController");
    EXPECT_EQ(root->childViewControllers().size(), 1u);
    EXPECT_NE(root->visibleViewController(), before);
    bool slid = false;
    for (const auto& record : ui::Animator::shared().records()) slid = slid || record.duration == 0.24;
    EXPECT_TRUE(slid);
    EXPECT_FALSE(configuration()->appUser()->token());
  }
}

TEST_F(MTFeatureRouterTest, TheRootContainerFramesAndModalsFollowTheDirectionAndStyle) {
  auto router = makeRouter(Idiom::Phone);
  auto root = router->mtRootViewController();
  const double w = root->containerView()->width();
  struct Case {
    MTTransitionDirection direction;
    double startX, pushX;
  };
  for (const auto& c : std::vector<Case>{{0, 0, 0}, {1, -w, w}, {2, w, -w}, {7, 0, 0}}) {
    EXPECT_EQ(root->mt_startFrameForTransitionDirection(c.direction).origin.x, c.startX) << c.direction;
    EXPECT_EQ(root->mt_pushFrameForTransitionDirection(c.direction).origin.x, c.pushX) << c.direction;
    EXPECT_EQ(root->mt_endFrameForTransitionDirection(c.direction).origin.x, 0) << c.direction;
  }
  auto content = std::make_shared<ui::ViewController>();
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
  router->dismissModalViewControllerAnimated(false, [&ran] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(root->presentedViewController(), sheet);
}

TEST_F(MTFeatureRouterTest, MenuSwitchesMoveTheDetailInTheirDirectionAndCloseTheMenu) {
  auto router = loggedInRouter(Idiom::Pad);
  ASSERT_TRUE(split());
  int completions = 0;
  router->presentModuleWithIndex(3, true, [&completions] { ++completions; });
  settle();
  EXPECT_EQ(nameOf(detail()), "MTPaymentHistoryViewController");
  EXPECT_EQ(router->presentedFeatureIndex(), 3u);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(router->isPaymentListActiveFeature());
  auto container = split()->detailContainerViewController();
  const double h = container->containerView()->height();
  EXPECT_EQ(container->mt_startFrameForTransitionDirection(1).origin.y, -h);  // 3 -> 1 comes from the top
  EXPECT_EQ(container->mt_startFrameForTransitionDirection(2).origin.y, h);
  EXPECT_EQ(container->mt_startFrameForTransitionDirection(4).origin.x, container->containerView()->width());
  // The same row again: nothing built, nothing posted, no completion.
  const auto built = count("view:MTPaymentHistoryViewController");
  router->presentModuleWithIndex(3, true, [&completions] { ++completions; });
  settle();
  EXPECT_EQ(count("view:MTPaymentHistoryViewController"), built);
  EXPECT_EQ(completions, 1);
  // Beyond the list: the dashboard.
  router->presentModuleWithIndex(42, false);
  settle();
  EXPECT_EQ(nameOf(detail()), "MTDashboardViewController");
  EXPECT_EQ(router->presentedFeatureIndex(), 0u);
}

TEST_F(MTFeatureRouterTest, AScreenAskedForDuringASlideIsShownWhenTheSlideEnds) {
  auto router = loggedInRouter(Idiom::Pad);
  router->presentModuleWithIndex(1, true);
  router->presentModuleWithIndex(2, true);  // while the first slide runs
  foundation::RunLoop::main().advance(0.1);
  EXPECT_EQ(nameOf(detail()), "MTDashboardViewController") << "the first slide still runs";
  settle();
  EXPECT_EQ(nameOf(detail()), "FeedbackListViewController");
  EXPECT_EQ(router->presentedFeatureIndex(), 2u);
}

TEST_F(MTFeatureRouterTest, AnUnfinishedSlideStillReleasesTheLockAndRunsItsCompletion) {
  auto router = loggedInRouter(Idiom::Pad);
  ui::Animator::shared().setCompletionsFinish(false);
  int completions = 0;
  router->presentModuleWithIndex(1, true, [&completions] { ++completions; });
  settle();
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(split()->detailContainerViewController()->animationLock());
  router->presentModuleWithIndex(2, true, [&completions] { ++completions; });
  settle();
  EXPECT_EQ(nameOf(detail()), "FeedbackListViewController");
  EXPECT_EQ(completions, 2);
}

TEST_F(MTFeatureRouterTest, TheDrawerOpensByButtonAndByAnEdgeSwipeOverTheThreshold) {
  auto router = loggedInRouter(Idiom::Pad);
  auto s = split();
  EXPECT_EQ(s->masterWidth(), 0);
  auto menuButton = s->detailContainerViewController()->navigationItem()->leftBarButtonItems().at(1);
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(menuButton));
  settle();
  EXPECT_EQ(s->masterWidth(), 220);
  EXPECT_EQ(s->detailViewContainer()->frame().origin.x, 220);
  EXPECT_EQ(s->detailViewContainer()->frame().size.width, s->view()->width()) << "pushed, not squeezed";
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(menuButton));
  settle();
  EXPECT_EQ(s->masterWidth(), 0);
  EXPECT_EQ(count("GA:DRAWER/OPEN/CLICK"), 1u);
  EXPECT_EQ(count("GA:DRAWER/CLOSE/CLICK"), 1u);

  ASSERT_TRUE(ui::Interaction::edgePan(ui::RectEdge::Left, {60, 0}));
  settle();
  EXPECT_EQ(s->masterWidth(), 0) << "60 pt falls back";
  ASSERT_TRUE(ui::Interaction::edgePan(ui::RectEdge::Left, {81, 0}));
  settle();
  EXPECT_EQ(s->masterWidth(), 220);
  EXPECT_EQ(count("GA:DRAWER/OPEN/SWIPE"), 1u);
  // Closing an open drawer runs the completion; so does closing a closed one.
  int closed = 0;
  s->closeMenuAnimated(true, [&closed] { ++closed; });
  s->closeMenuAnimated(false, [&closed] { ++closed; });
  settle();
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(s->masterWidth(), 0);
}

TEST_F(MTFeatureRouterTest, ADragFollowsTheFingerUpTo219Points) {
  loggedInRouter(Idiom::Pad);
  auto s = split();
  ui::ScreenEdgePanGestureRecognizer pan;
  s->detailViewContainer()->addGestureRecognizer(std::shared_ptr<ui::GestureRecognizer>(&pan, [](auto*) {}));
  for (double x : {100.0, 219.0, 260.0}) {
    pan.setDriverTranslation({x, 0});
    pan.drive(ui::GestureState::Changed, {x, 300});
    s->handleGesture(pan);
  }
  EXPECT_EQ(s->masterWidth(), 219);
  s->detailViewContainer()->removeGestureRecognizer(std::shared_ptr<ui::GestureRecognizer>(&pan, [](auto*) {}));
}

TEST_F(MTFeatureRouterTest, ARestrictedUserGetsTheRestrictedScreenAndNoDrawer) {
  StoredLogin login;
  login.staffMode = true;
  auto router = loggedInRouter(Idiom::Pad, login);
  ASSERT_TRUE(split());
  EXPECT_EQ(nameOf(detail()), "MTRestrictedUserModeViewController");
  EXPECT_FALSE(split()->isMenuBarButtonItemEnabled());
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
  router->presentModuleWithIndex(2, false);
  settle();
  router->disableAdminMode();
  settle();
  EXPECT_EQ(nameOf(detail()), "MTRestrictedUserModeViewController");
  EXPECT_FALSE(split()->isMenuBarButtonItemEnabled());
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
  auto menu = std::dynamic_pointer_cast<MTMenuViewController>(split()->viewControllers().front());
  ASSERT_TRUE(menu);
  const auto features = router->allFeatures();
  ASSERT_EQ(menu->featureMenuItems().size(), features.size());
  EXPECT_EQ(menu->featureMenuItems()[0]->title(), "Dashboard");
  EXPECT_EQ(menu->featureMenuItems()[3]->iconNameActive(), "ic_nav_payments_active");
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
  ASSERT_TRUE(menu->tableview()->indexPathForSelectedRow());
  EXPECT_EQ(menu->tableview()->indexPathForSelectedRow()->row, 3);
  // The dashboard row while another row's feature shows sends its event and switches.
  menu->tableview()->tapRow(ui::IndexPath::forRow(0, 0));
  settle();
  EXPECT_EQ(count("GA:DRAWER/DASHBOARD_CLICK"), 1u);
  EXPECT_EQ(nameOf(detail()), "MTDashboardViewController");
}

TEST_F(MTFeatureRouterTest, MenuIconsAreDrawnAtTheScaleOfTheScreen) {
  auto low = MTMenuViewController::mt_iconImage("ic_nav_dashboard_active", 1);
  auto high = MTMenuViewController::mt_iconImage("ic_nav_dashboard_active", 3);
  ASSERT_TRUE(low && high);
  EXPECT_EQ(low->scale(), 1.25);
  EXPECT_EQ(high->scale(), 2.5);
  EXPECT_EQ(low->size().width, 18);
}

TEST_F(MTFeatureRouterTest, CustomModalsAndRefreshesFollowTheActiveFeature) {
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    registerPhoneDashboard();
    auto router = loggedInRouter(idiom);
    EXPECT_FALSE(router->refreshDealsListIfActiveFeature());
    router->presentDealsListCustomModalAnimated(true);
    settle();
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(router->activeModalViewController()
                                                                             ->navigationController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
    EXPECT_TRUE(router->customPresentationController());
    EXPECT_TRUE(router->isDealsListActiveFeature());
    EXPECT_TRUE(router->refreshDealsListIfActiveFeature());
    EXPECT_EQ(count("refresh:MTDealsViewController"), 1u);

    router->presentDealDetailsCustomModalForDeal("0b7a6c9e-51f4-4f57-9a57-3c7a2f0f5e11", true);
    settle();
    EXPECT_TRUE(router->isDealDetailsActiveFeatureForDeal("0b7a6c9e-51f4-4f57-9a57-3c7a2f0f5e11"));
    EXPECT_FALSE(router->refreshDealDetailsIfActiveFeatureForDeal("another"));
    EXPECT_TRUE(router->refreshDealDetailsIfActiveFeatureForDeal("0b7a6c9e-51f4-4f57-9a57-3c7a2f0f5e11"));
    EXPECT_EQ(count("viewReady:DealDetailViewController"), 1u);
    calls_->clear();
  }
}

TEST_F(MTFeatureRouterTest, ANotificationModalReplacesAnOverCurrentContextModalOnly) {
  auto router = loggedInRouter(Idiom::Pad);
  router->presentPaymentViewControllerAnimated(true);
  settle();
  auto first = router->mtRootViewController()->presentedViewController();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->modalPresentationStyle(), ui::ModalPresentationStyle::OverCurrentContext);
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
  router->presentBookingViewControllerAnimated(true);
  settle();
  EXPECT_EQ(router->mtRootViewController()->presentedViewController(), sheet);
}

TEST_F(MTFeatureRouterTest, PushPathsRespectTheUsersAccess) {
  StoredLogin login;
  login.staffMode = true;
  auto router = loggedInRouter(Idiom::Phone, login);
  bool done = false;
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
      split()->detailViewNavigationController()->pushViewController(std::make_shared<FeatureScreen>("Pushed"), false);
    }
    router->presentDealsListCustomModalAnimated(false);
    settle();
    int done = 0;
    router->goToDashboardAnimated(false, idiom == Idiom::Phone, [&done] { ++done; });
    settle();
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
  StoredLogin login;
  login.staffMode = true;
  auto router = loggedInRouter(ui::UserInterfaceIdiom::Phone, login);
  auto user = configuration()->appUser();
  ASSERT_TRUE(user);
  MTGroundControl::sharedInstance().updateExperiments(
      foundation::Json::array({{{"experiment", "mx-app-example"}, {"variant", "A"}, {"bucket", 1}}}));
  int cleanups = 0;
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
  EXPECT_EQ(KVBasicStore::stringForKey(kUserIdStoreKey), "900001");
  EXPECT_FALSE(KVConfigurationManager::sharedMananger().autologin());
  ASSERT_TRUE(router->automaticLoginResult());
  EXPECT_FALSE(*router->automaticLoginResult());
}

}  // namespace
}  // namespace router_test
