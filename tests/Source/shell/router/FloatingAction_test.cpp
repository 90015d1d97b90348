/*
 * Tests the floating action button on its own and then as the manager fills it for a logged-in
 * merchant. The fixture creates one view, registers it as the shared one and keeps a reference, so
 * what the manager does through the shared view can be read from the same object. A test usually
 * sets titles, image names and badge numbers, rebuilds the button, shows the view and lets the
 * delayed show run before it looks at frames, badges or taps. The later tests drive a router
 * instead: they change the merchant's features or stored count, and check which options appear,
 * which screens they open and what a logout clears. The last one also renders the screens.
 */
#include "tests/Source/shell/router/RouterFixture.h"

#include <cstdlib>

#include "Source/backend/model/KVMerchant.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/router/MTFloatingActionManager.h"
#include "Source/shell/router/MTMenuViewController.h"
#include "Source/uikit/MTBadgeView.h"
#include "Source/uikit/MTFloatingActionView.h"
#include "platform/ui/BarButtonItem.h"
#include "Source/shell/module/MTDetailViewNavigationController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"

namespace router_test {
namespace {

using Idiom = ui::UserInterfaceIdiom;

// Gives each test a tablet window and a fresh view that is configured but not yet shown. The fixed
// coordinates in the tests, such as 700, 1000, rest on the 768 x 1024 portrait screen.
class FloatingActionTest : public RouterFixture {
 public:
  void SetUp() override {
    RouterFixture::SetUp();
    // The idiom is set before the window is made, and it also decides whether show does anything:
    // the phone test below gets no view at all.
    ui::Application::shared().setIdiom(Idiom::Pad);
    window_ = ui::Window::create();
    window_->setRootViewController(std::make_shared<ui::ViewController>());
    window_->makeKeyAndVisible();
    view_ = MTFloatingActionView::create();
    // The manager is never handed view_ directly. Registering it here is what lets the manager
    // tests read the manager's work through view_.
    MTFloatingActionViewProtocol::setSharedView(view_);
  }
  void TearDown() override {
    // Drops only the fixture's own reference; the shared slot was given one as well in SetUp.
    view_.reset();
    RouterFixture::TearDown();
  }
  // Names and badges are matched by position, so both lists need the same length and order. For
  // "but_redeem" the title becomes "title but_redeem", which lets a test tell hiding by title from
  // hiding by image name.
  void options(std::vector<std::string> names, std::vector<long> badges) {
    std::vector<std::string> titles;
    for (const auto& n : names) titles.push_back("title " + n);
    view_->setMenuOptionTitles(titles);
    // The names are moved away here, so the titles have to be built from them first.
    view_->setMenuOptionImageNames(std::move(names));
    view_->setMenuOptionBadgeNumbers(std::move(badges));
    // The setters are followed by a rebuild, so that the button, if there is one, matches the new
    // lists.
    view_->resetActionButton();
  }
  // Shows the view and waits 1 s, longer than the 0.75 s by which a show is delayed. With a
  // shorter wait the view would not be in the window yet.
  void showNow() {
    view_->show({});
    settle(1);
  }
  std::shared_ptr<MTFloatingActionView> view_;
};

TEST_F(FloatingActionTest, OnThePhoneNothingIsEverShown) {
  ui::Application::shared().setIdiom(Idiom::Phone);
  int calls = 0;
  // The completion is not called even with NO, so a caller on the phone must not wait for it. The
  // 2 s wait is well past the show delay.
  view_->show([&calls](bool) { ++calls; });
  settle(2);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(view_->superview());
  EXPECT_FALSE(view_->isVisible());
}

// Until the view first goes on screen the options and their badge total are known, but no
// button, image or badge face is made.
TEST_F(FloatingActionTest, TheButtonIsMadeWhenTheViewFirstGoesOnScreen) {
  // The count of rasterised images is taken before the options are set, so the comparison at the
  // end covers both configuring and showing.
  const std::size_t drawn = ui::Image::vectorRasterisations();
  options({"but_redeem", "but_booking"}, {2, 3});
  EXPECT_FALSE(view_->actionButton());
  EXPECT_FALSE(view_->badgeView());
  EXPECT_EQ(view_->visibleOptions(), (std::vector<std::string>{"but_redeem", "but_booking"}));
  EXPECT_EQ(view_->badgeValue(), 5);
  // The point lies where the button will be: it spans 692 to 748 across and 948 to 1004 down.
  // Before the first show a touch there must pass through, and afterwards the same point must hit.
  EXPECT_FALSE(view_->pointInside({700, 1000}));
  showNow();
  ASSERT_TRUE(view_->actionButton());
  ASSERT_TRUE(view_->badgeView());
  EXPECT_EQ(view_->badgeView()->badgeValue(), 5u);
  EXPECT_TRUE(view_->pointInside({700, 1000}));
  EXPECT_EQ(ui::Image::vectorRasterisations(), drawn) << "nothing is drawn before the screen is painted";
}

// Timeline: the first show is asked for at 0 s and the second at 0.5 s. At 1 s the first would
// long have been due, but it has reported NO and the second is only 0.5 s old. At 1.5 s the second
// has had its 0.75 s and reports YES.
TEST_F(FloatingActionTest, ASecondShowReplacesThePendingOneAfterTheDelay) {
  options({"but_redeem", "but_booking"}, {0, 0});
  std::vector<std::string> results;
  view_->show([&results](bool shown) { results.push_back(shown ? "first:YES" : "first:NO"); });
  settle(0.5);
  view_->show([&results](bool shown) { results.push_back(shown ? "second:YES" : "second:NO"); });
  settle(0.5);
  EXPECT_EQ(results, (std::vector<std::string>{"first:NO"}));
  EXPECT_FALSE(view_->superview()) << "0.75 s have not passed since the second show";
  settle(0.5);
  EXPECT_EQ(results, (std::vector<std::string>{"first:NO", "second:YES"}));
  EXPECT_EQ(view_->superview(), window_);
  EXPECT_EQ(view_->alpha(), 1);
  ASSERT_TRUE(view_->actionButton());
  // 76 is the 56 pt button plus a 20 pt margin, so on this screen the origin is 692, 948.
  EXPECT_EQ(view_->actionButton()->frame(), ui::Rect(768 - 76, 1024 - 76, 56, 56));
  // A dismissal during a pending show cancels it.
  view_->dismiss({});
  view_->show({});
  view_->dismiss({});
  // Waits past the delay of the cancelled show; looking at once would pass even if that show were
  // still pending.
  settle(1);
  EXPECT_EQ(view_->alpha(), 0);
  EXPECT_FALSE(view_->isVisible());
}

// Each call to setHiddenOptions replaces the previous set rather than adding to it: redeem is back
// as soon as only booking is hidden. An entry may be an image name or a title.
TEST_F(FloatingActionTest, HiddenOptionsLeaveTheOthersAndAllHiddenLeavesNothingToTouch) {
  options({"but_redeem", "but_booking"}, {0, 4});
  showNow();
  view_->setHiddenOptions({"but_redeem"});  // by image name
  view_->resetActionButton();
  EXPECT_EQ(view_->visibleOptions(), (std::vector<std::string>{"but_booking"}));
  view_->setHiddenOptions({"title but_booking"});  // by title
  view_->resetActionButton();
  EXPECT_EQ(view_->visibleOptions(), (std::vector<std::string>{"but_redeem"}));
  view_->setHiddenOptions({"but_redeem", "but_booking"});
  view_->resetActionButton();
  EXPECT_FALSE(view_->actionButton());
  EXPECT_FALSE(view_->pointInside({700, 1000}));
  // With no button left, the view still covers the window but must let touches through to the
  // screens below.
  EXPECT_FALSE(view_->pointInside({10, 10}));
}

// With one option there is no menu to open: the button wears that option's image, and a tap on it
// reports index 0 straight away.
TEST_F(FloatingActionTest, ASingleOptionIsTheButtonItself) {
  options({"but_booking"}, {3});
  showNow();
  std::vector<long> chosen;
  view_->setDidSelectMenuOption([&chosen](long i) { chosen.push_back(i); });
  auto button = view_->actionButton();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->normalImageView()->image(), ui::Image::named("but_booking"));
  ASSERT_TRUE(ui::Interaction::tap(button));
  EXPECT_EQ(chosen, (std::vector<long>{0}));
  EXPECT_FALSE(button->isMenuOpen());
  EXPECT_FALSE(view_->pointInside({10, 10})) << "touches outside the button go through";
}

// Traces 2 and 3 through one opening and closing: the button shows 5 while closed, 0 and hidden
// while open, with 2 and 3 on the rows, then 5 again. The sum must not be lost while the button's
// badge is set to 0.
TEST_F(FloatingActionTest, BadgesAddUpOnTheButtonAndMoveToTheRowsWhileOpen) {
  options({"but_redeem", "but_booking"}, {2, 3});
  showNow();
  auto button = view_->actionButton();
  ASSERT_TRUE(button && view_->badgeView());
  EXPECT_EQ(view_->badgeValue(), 5);
  EXPECT_EQ(view_->badgeView()->badgeValue(), 5u);
  std::vector<long> chosen;
  view_->setDidSelectMenuOption([&chosen](long i) { chosen.push_back(i); });
  ASSERT_TRUE(ui::Interaction::tap(button));
  settle(0.5);
  ASSERT_TRUE(button->isMenuOpen());
  EXPECT_EQ(view_->badgeView()->badgeValue(), 0u);
  EXPECT_TRUE(view_->badgeView()->isHidden()) << "the button's 0 is not drawn while open";
  // The screens below are dimmed behind the open menu.
  ASSERT_TRUE(button->menuContainer() && !button->menuContainer()->subviews().empty());
  const auto dimming = button->menuContainer()->subviews().front();
  ASSERT_TRUE(dimming->backgroundColor());
  // The dimming is carried by the alpha of the black background colour, while the view's own alpha
  // ends at 1 once the opening has settled.
  EXPECT_EQ(*dimming->backgroundColor(), ui::Color::white(0, MTFloatingActionButton::kDimmingAlpha));
  EXPECT_EQ(dimming->alpha(), 1);
  ASSERT_EQ(button->rowBadges().size(), 2u);
  EXPECT_EQ(button->rowBadges()[0]->badgeValue(), 2u);
  EXPECT_EQ(button->rowBadges()[1]->badgeValue(), 3u);
  EXPECT_TRUE(view_->pointInside({10, 10})) << "an open menu takes every touch";
  // The index reported is the row's position in the option list, so the second row gives 1. The
  // test then closes the menu with a tap on the button itself.
  ASSERT_TRUE(ui::Interaction::tap(button->rowViews()[1]));
  EXPECT_EQ(chosen, (std::vector<long>{1}));
  ASSERT_TRUE(ui::Interaction::tap(button));
  settle(0.5);
  EXPECT_FALSE(button->isMenuOpen());
  EXPECT_EQ(view_->badgeView()->badgeValue(), 5u);
  EXPECT_FALSE(view_->badgeView()->isHidden());
}

// Runs three badge pairs through the same view. For 0 and 4 the total is 4, so the closed button
// shows a badge; once open, only the second row has one.
TEST_F(FloatingActionTest, AZeroBadgeIsNeverDrawn) {
  struct Case {
    std::vector<long> badges;
    bool buttonBadgeShown;
    std::vector<bool> rowBadgesShown;
  };
  const std::vector<Case> cases{{{0, 0}, false, {false, false}}, {{0, 4}, true, {false, true}}, {{1, 0}, true, {true, false}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.badges));
    // The view is already on screen from the second case on, so this also checks that a rebuild
    // replaces the badges of the case before.
    options({"but_redeem", "but_booking"}, c.badges);
    showNow();
    auto button = view_->actionButton();
    ASSERT_TRUE(button && view_->badgeView());
    EXPECT_EQ(!view_->badgeView()->isHidden(), c.buttonBadgeShown);
    ASSERT_TRUE(ui::Interaction::tap(button));
    settle(0.5);
    ASSERT_TRUE(button->isMenuOpen());
    EXPECT_TRUE(view_->badgeView()->isHidden());
    ASSERT_EQ(button->rowBadges().size(), c.rowBadgesShown.size());
    for (std::size_t i = 0; i < c.rowBadgesShown.size(); ++i) {
      EXPECT_EQ(!button->rowBadges()[i]->isHidden(), c.rowBadgesShown[i]) << "row " << i;
    }
    // Closes the menu again, both to check that the button's badge returns only for a total above
    // zero and to start the next case from a closed button.
    ASSERT_TRUE(ui::Interaction::tap(button));
    settle(0.5);
    EXPECT_EQ(!view_->badgeView()->isHidden(), c.buttonBadgeShown);
  }
}

// The whole view is shifted, not just the button, so its centre is what is measured. The
// notification carries only a begin frame, 264 pt high, and the centre must rise by exactly that
// much.
TEST_F(FloatingActionTest, TheKeyboardPushesTheButtonUpAndBack) {
  options({"but_redeem", "but_booking"}, {0, 0});
  showNow();
  const double centreY = view_->center().y;
  foundation::NotificationCenter::defaultCenter().post(
      ui::kKeyboardWillShowNotification, {},
      {{ui::kKeyboardFrameBeginUserInfoKey, ui::Rect(0, 1024 - 264, 768, 264)},
       {ui::kKeyboardAnimationDurationUserInfoKey, 0.25}});
  settle(0.5);
  EXPECT_EQ(view_->center().y, centreY - 264);
  EXPECT_TRUE(view_->actionButton());
  // No frame comes with this notification, so the view has to find its way back without being told
  // the keyboard's height.
  foundation::NotificationCenter::defaultCenter().post(ui::kKeyboardDidHideNotification, {},
                                                       {{ui::kKeyboardAnimationDurationUserInfoKey, 0.25}});
  settle(0.5);
  EXPECT_EQ(view_->center().y, centreY);
}

// Turns to landscape and back, so that an offset left over from the first turn would show in the
// second. At 1024 x 768 the button's origin must be 948, 692; back in portrait it is 692, 948.
TEST_F(FloatingActionTest, ARotationKeepsTheButtonInTheCornerOfTheScreen) {
  options({"but_redeem", "but_booking"}, {0, 1});
  showNow();
  for (auto orientation : {ui::InterfaceOrientation::LandscapeRight, ui::InterfaceOrientation::Portrait}) {
    ui::Application::shared().rotate(orientation, 0.3);
    settle(1);
    const ui::Rect screen = ui::Application::shared().screenBounds();
    SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
    EXPECT_EQ(view_->frame(), screen);
    EXPECT_EQ(view_->superview(), window_);
    EXPECT_EQ(view_->alpha(), 1);
    ASSERT_TRUE(view_->actionButton());
    EXPECT_EQ(view_->actionButton()->superview(), view_);
    // Converts to screen coordinates. The button's frame alone is relative to view_ and would look
    // right even if view_ itself were misplaced.
    const ui::Rect button = view_->actionButton()->convertRectTo(view_->actionButton()->bounds(), nullptr);
    EXPECT_EQ(button, ui::Rect(screen.width() - 76, screen.height() - 76, 56, 56));
  }
}

// The window's idiom key (F2) resizes the screen without a turn: the shown button keeps to the
// corner of the smaller window, and comes back to the tablet's.
TEST_F(FloatingActionTest, AChangeOfScreenSizeKeepsTheShownButtonInTheCorner) {
  options({"but_redeem", "but_booking"}, {0, 1});
  showNow();
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    // A show on the phone does nothing, but a view that is already shown stays when the idiom
    // changes. On a 375 x 667 screen the button's origin is then 299, 591.
    ui::Application::shared().setIdiom(idiom);
    settle(1);
    const ui::Rect screen = ui::Application::shared().screenBounds();
    SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
    EXPECT_EQ(window_->bounds(), screen);
    EXPECT_EQ(view_->frame(), screen);
    ASSERT_TRUE(view_->actionButton());
    const ui::Rect button = view_->actionButton()->convertRectTo(view_->actionButton()->bounds(), nullptr);
    EXPECT_EQ(button, ui::Rect(screen.width() - 76, screen.height() - 76, 56, 56));
  }
}

// The manager fills the shared view and routes the choices.
class FloatingActionManagerTest : public FloatingActionTest {};

// Follows the options from the merchant's settings to the screens they open. The choice has to go
// by which option was tapped, not by its index alone: index 0 is redeem at first and booking once
// redeem is hidden.
TEST_F(FloatingActionManagerTest, OptionsFollowTheMerchantAndChoicesOpenTheirScreens) {
  auto router = loggedInRouter(Idiom::Pad);
  auto manager = router->FABManager();
  auto merchant = configuration()->appUser()->merchantLogin();
  // Without bookings: redeem alone, and it opens the redemption screen.
  merchant->setBookingsEnabled(false);
  manager->setUpFloatingView();
  EXPECT_EQ(view_->visibleOptions(), (std::vector<std::string>{"but_redeem"}));
  showNow();
  ASSERT_TRUE(ui::Interaction::tap(view_->actionButton()));
  settle();
  EXPECT_EQ(nameOf(router->activeModalViewController()), "MTRedeemViewController");
  // The redemption screen is removed before the next part; otherwise the check at the end could
  // still find it as the active modal.
  router->mtRootViewController()->presentedViewController()->dismiss(false);
  settle();
  // With bookings and 3 pending: the badge, and the booking row opens bookings.
  merchant->setBookingsEnabled(true);
  KVBasicStore::setNilNumber(3, kPendingBookingsCount);
  // This notification is what makes the manager rebuild the options; storing a new count does not,
  // as the 7 stored below shows.
  foundation::NotificationCenter::defaultCenter().post(MTFloatingActionManager::kMerchantFeaturesDidChangeKey);
  EXPECT_EQ(view_->visibleOptions(), (std::vector<std::string>{"but_redeem", "but_booking"}));
  EXPECT_EQ(view_->badgeValue(), 3);
  KVBasicStore::setNilNumber(7, kPendingBookingsCount);
  EXPECT_EQ(view_->badgeValue(), 3) << "only a rebuild reads the count again";
  // A screen that hides redeem: booking comes first and still opens bookings.
  view_->setHiddenOptions({"but_redeem"});
  // Hiding an option is enough for a rebuild here, without a call to resetActionButton. The stored
  // count is read again as part of it, so the badge goes from 3 to 7.
  EXPECT_EQ(view_->visibleOptions(), (std::vector<std::string>{"but_booking"}));
  EXPECT_EQ(view_->badgeValue(), 7);
  ASSERT_TRUE(ui::Interaction::tap(view_->actionButton()));
  settle();
  EXPECT_EQ(nameOf(router->activeModalViewController()), "MTBookingViewController");
}

// What was counted for one business is not shown for the next: a logout (the account menu's
// "Log out") and a change of merchant clear the stored count behind the bookings badge, the
// place chosen for the old merchant, and the floating button's badge.
TEST_F(FloatingActionManagerTest, ALogoutOrAMerchantChangeClearsTheOldMerchantsBadgeAndPlace) {
  for (bool logout : {true, false}) {
    SCOPED_TRACE(logout ? "logout" : "merchant change");
    // The same view serves both rounds, so it is taken out of the old window before a new router
    // is made.
    view_->removeFromSuperview();
    auto router = loggedInRouter(Idiom::Pad);
    configuration()->appUser()->merchantLogin()->setBookingsEnabled(true);
    KVBasicStore::setNilNumber(6, kPendingBookingsCount);
    KVBasicStore::setNilString(std::string("place-bakery"), kPlaceIdStoreKey);
    KVBasicStore::setNilString(std::string("Blue Door Bakery, Main St"), kPlaceNameStoreKey);
    router->FABManager()->setUpFloatingView();
    showNow();
    // Without this check the expected 0 below would also hold if the badge had never been set.
    ASSERT_EQ(view_->badgeValue(), 6);
    if (logout) {
      router->presentLoginScreenViewControllerAndLogout();
    } else {
      // Only the notification is posted, with no login screen involved, so the clearing has to
      // hang on the notification itself.
      MTNotificationManager::postMerchantDidChangeNotification();
    }
    settle();
    EXPECT_EQ(view_->badgeValue(), 0) << "no badge of the previous merchant";
    EXPECT_FALSE(KVBasicStore::numberForKey(kPendingBookingsCount));
    EXPECT_FALSE(KVBasicStore::stringForKey(kPlaceIdStoreKey));
    EXPECT_FALSE(KVBasicStore::stringForKey(kPlaceNameStoreKey));
  }
}

// Renders of the menu, the split view and the floating action button for a look (not compared):
// MC_ROUTER_PNG_DIR=/tmp/router writes them there. The tablet is drawn in landscape, as the
// window shows it, and in portrait; the phone in portrait. What can be checked in the tree is.
TEST_F(FloatingActionManagerTest, RendersOfTheNavigationOnBothIdioms) {
  const char* dir = std::getenv("MC_ROUTER_PNG_DIR");
  // MC_ROUTER_PNG_SCALE=2 draws them at the device's scale, for a closer look at the icons.
  const char* scaleText = std::getenv("MC_ROUTER_PNG_SCALE");
  // Text that is not a number gives 0 from atof, so an unset, unreadable, zero or negative scale
  // falls back to 1.
  const double scale = scaleText && std::atof(scaleText) > 0 ? std::atof(scaleText) : 1;
  // Lays out first so that the picture shows the current state. Without a directory the image is
  // still rendered and checked, just not written. A failed ASSERT in here leaves only the lambda,
  // not the test.
  auto snapshot = [this, dir, scale](const std::string& name) {
    ui::Interaction::layout();
    auto image = ui::Renderer::render(*window_, scale);
    ASSERT_TRUE(image);
    if (dir) image->writePNG(std::string(dir) + "/" + name + ".png");
  };
  struct Case {
    Idiom idiom;
    ui::InterfaceOrientation orientation;
    std::string name;
    ui::Size screen;
  };
  const std::vector<Case> cases{{Idiom::Pad, ui::InterfaceOrientation::LandscapeRight, "tablet-landscape", {1024, 768}},
                                {Idiom::Pad, ui::InterfaceOrientation::Portrait, "tablet-portrait", {768, 1024}},
                                {Idiom::Phone, ui::InterfaceOrientation::Portrait, "phone", {375, 667}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view_->removeFromSuperview();  // it stays in the window it was shown in; each case has a new one
    auto router = loggedInRouter(c.idiom);
    // The turn comes after the router is set up and takes no time; the window size is then checked
    // before anything is measured against it.
    ui::Application::shared().rotate(c.orientation, 0);
    settle();
    ASSERT_EQ(window_->bounds().size, c.screen);
    if (c.idiom == Idiom::Pad) {
      configuration()->appUser()->merchantLogin()->setBookingsEnabled(true);
      KVBasicStore::setNilNumber(2, kPendingBookingsCount);
      router->FABManager()->setUpFloatingView();
      showNow();
      auto detailContainer = split()->detailContainerViewController();
      auto bar = split()->detailViewNavigationController()->navigationBar();
      // The detail fills the split view, and its title sits in the middle of its bar.
      ui::Interaction::layout();
      EXPECT_EQ(split()->detailViewNavigationController()->view()->frame().size.width, c.screen.width);
      auto titleView = detailContainer->navigationItem()->titleView();
      ASSERT_TRUE(titleView && titleView->superview());
      EXPECT_NEAR(titleView->frame().midX(), bar->bounds().midX(), 0.5);
      // The label's position is relative to the title view, and the title view's is compared with
      // the bar's. Only both checks together put the text in the middle of the bar.
      EXPECT_NEAR(detailContainer->titleLabel()->frame().midX(), titleView->bounds().midX(), 0.5);
      EXPECT_EQ(detailContainer->titleLabel()->text(), "Dashboard");
      // The button sits 20 pt in from the bottom-right corner of the screen.
      ASSERT_TRUE(view_->actionButton());
      EXPECT_EQ(view_->superview(), window_);
      const ui::Rect button = view_->actionButton()->convertRectTo(view_->actionButton()->bounds(), nullptr);
      // On the 1024 pt wide screen the right edge is at 1004, which agrees with the origin at
      // width - 76 plus the 56 pt button.
      EXPECT_EQ(button.maxX(), c.screen.width - 20);
      EXPECT_EQ(button.maxY(), c.screen.height - 20);
      snapshot(c.name + "-dashboard");
      auto menuButton = detailContainer->navigationItem()->leftBarButtonItems().at(1);
      ui::Interaction::tapBarButtonItem(menuButton);
      settle();
      snapshot(c.name + "-menu-open");
      // The second tap closes the menu again, so the next picture shows the open action button
      // over the plain dashboard.
      ui::Interaction::tapBarButtonItem(menuButton);
      settle();
      ASSERT_TRUE(ui::Interaction::tap(view_->actionButton()));
      settle();
      snapshot(c.name + "-fab-open");
      // Closes the action menu before the module changes, so that its dimming does not cover the
      // picture of the deals.
      ui::Interaction::tap(view_->actionButton());
      settle();
      router->presentModuleWithIndex(1, false);
      settle();
      EXPECT_EQ(detailContainer->titleLabel()->text(), "Deals");
      snapshot(c.name + "-deals");
    } else {
      snapshot(c.name + "-dashboard");
      // On the phone there is no split view: the menu is the first controller of the visible
      // navigation stack, and tapping its row 1 leads to the same module that index 1 opens on the
      // tablet.
      auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(router->mtRootViewController()->visibleViewController());
      ASSERT_TRUE(navigation);
      std::dynamic_pointer_cast<MTMenuViewController>(navigation->viewControllers().front())
          ->tableview()->tapRow(ui::IndexPath::forRow(1, 0));
      settle();
      snapshot(c.name + "-deals");
    }
  }
}

}  // namespace
}  // namespace router_test
