// The staff/administrator switch through the router's account menu, the administrator password
// check against the sandbox, and the restricted screen's texts per access level.

#include "tests/Source/account/AccountFixture.h"

#include "Source/account/Login/MTLoginViewController.h"
#include "Source/account/AccountActions/MTUserAccountActionsViewController.h"
#include "Source/account/AccountActions/MTUserAccountCell.h"
#include "platform/ui/Switch.h"
#include "Source/account/UserMode/MTSwitchUserModeHelper.h"
#include "Source/shell/router/MTSplitDetailContainerViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "Source/shell/router/MTRestrictedUserModeViewController.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"

namespace account_test {
namespace {

// Logs each mode change announcement in modes_ as text. Comparing the whole vector with {"true"}
// or {"false"} therefore checks both the new mode and that it was announced exactly once; an empty
// vector means nothing changed.
class UserModeTest : public AccountFixture {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    // The callback captures this, so the token is kept in observer_ and TearDown must remove the
    // observer before the fixture dies.
    observer_ = foundation::NotificationCenter::defaultCenter().addObserver(
        MTUserModeDidChangeNotification, [this](const foundation::Notification& n) {
          const auto* info = n.objectAs<foundation::Json>();
          modes_.push_back(info && info->contains(MTUserModeKey) ? info->at(MTUserModeKey).dump() : "<none>");
        });
  }
  void TearDown() override {
    foundation::NotificationCenter::defaultCenter().removeObserver(observer_);
    AccountFixture::TearDown();
  }

  // The administrator check shown over the split view, if any.
  std::shared_ptr<MTLoginViewController> adminCheck() const {
    // The controller is reached through the password field, whose delegate it is. The ordinary
    // login uses the same class, so isAdminScene() tells them apart; a missing field, another
    // delegate or an ordinary login all give null.
    auto field = std::dynamic_pointer_cast<ui::TextField>(ui::Interaction::find("login_password"));
    auto screen = field ? std::dynamic_pointer_cast<MTLoginViewController>(field->delegate()) : nullptr;
    return screen && screen->isAdminScene() ? screen : nullptr;
  }
  // The tap gives the field the focus that type() writes to. The text is emptied first because a
  // second attempt would otherwise be added to the first, as in "wrongbluedoor-demo". A failed
  // ASSERT leaves this helper only, not the calling test.
  void typePassword(const std::shared_ptr<MTLoginViewController>& check, const std::string& password) {
    ASSERT_TRUE(ui::Interaction::tap(check->passwordTextField()));
    check->passwordTextField()->setText("");
    ASSERT_TRUE(ui::Interaction::type(password));
  }

  foundation::ObserverToken observer_{};
  std::vector<std::string> modes_;
};

TEST_F(UserModeTest, StaffSwitchNeedsNoPasswordAndStoresTheFlag) {
  auto router = loggedInRouter(Idiom::Pad);
  // A StoredLogin left at its defaults starts in administrator mode; the tests that need staff
  // mode set staffMode themselves.
  ASSERT_TRUE(KVConfigurationManager::sharedMananger().isUserInAdminMode());
  router->disableAdminMode();
  settle();
  // The flag is stored as a number: 1 for staff, 0 for administrator, and no value at all after a
  // log out.
  EXPECT_EQ(KVBasicStore::numberForKey(kUserStaffMode), std::optional<double>(1));
  EXPECT_FALSE(KVConfigurationManager::sharedMananger().isUserInAdminMode());
  EXPECT_EQ(modes_, (std::vector<std::string>{"false"}));
  EXPECT_EQ(count("GA:ADMIN_STAFF_MODE/CHANGED_TO_STAFF"), 1u);
  EXPECT_EQ(nameOf(detail()), "MTRestrictedUserModeViewController");
  // No token request means that no password was checked on the way to staff mode.
  EXPECT_TRUE(sandbox().requests("POST", "v2/oauth/access_token").empty());
}

TEST_F(UserModeTest, AdminSwitchChecksThePasswordWithTheBackEnd) {
  StoredLogin login;
  login.staffMode = true;
  auto router = loggedInRouter(Idiom::Pad, login);
  ASSERT_EQ(nameOf(detail()), "MTRestrictedUserModeViewController");
  router->enableAdminMode();
  settle();
  auto check = adminCheck();
  ASSERT_TRUE(check) << "no password check";
  // The address is filled in from the login and locked, so the password can only be checked for
  // the user who is already logged in.
  EXPECT_EQ(check->emailTextField()->text(), "owner@bluedoor.example");
  EXPECT_FALSE(check->emailTextField()->isEnabled());
  EXPECT_EQ(check->introductionLabel()->text(), "Enter your password to switch to administrator mode");

  // A wrong password: an error, the popup stays, nothing changes.
  typePassword(check, "wrong");
  ASSERT_TRUE(ui::Interaction::tap(check->loginButton()));
  // The refusal comes back from the sandbox, so the test waits for the alert itself before it
  // reads the alert's actions.
  settleUntil([] { return ui::Interaction::visibleAlert() != nullptr; });
  // Picks the last action by its index, so the test depends neither on the button's wording nor on
  // how many there are.
  ui::Interaction::chooseAlertAction(ui::Interaction::visibleAlert()->actions().size() - 1);
  settle();
  EXPECT_TRUE(adminCheck());
  EXPECT_TRUE(modes_.empty());
  EXPECT_EQ(KVBasicStore::numberForKey(kUserStaffMode), std::optional<double>(1));

  // The right one: administrator mode, stored, announced, and the feature replaces the restricted screen.
  typePassword(check, "bluedoor-demo");
  ASSERT_TRUE(ui::Interaction::tap(check->loginButton()));
  // Waits for the announcement, then settles once more so that the closing of the check and the
  // change of the detail screen are done before they are looked at.
  settleUntil([&] { return !modes_.empty(); });
  settle();
  EXPECT_EQ(modes_, (std::vector<std::string>{"true"}));
  EXPECT_EQ(KVBasicStore::numberForKey(kUserStaffMode), std::optional<double>(0));
  EXPECT_TRUE(KVConfigurationManager::sharedMananger().isUserInAdminMode());
  EXPECT_EQ(count("GA:ADMIN_STAFF_MODE/CHANGED_TO_ADMIN"), 1u);
  EXPECT_FALSE(adminCheck());
  EXPECT_NE(nameOf(detail()), "MTRestrictedUserModeViewController");
  // The check keeps the login: the token is still stored.
  EXPECT_TRUE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));
}

TEST_F(UserModeTest, CancellingTheCheckChangesNothing) {
  StoredLogin login;
  login.staffMode = true;
  auto router = loggedInRouter(Idiom::Pad, login);
  // Forgets what was recorded while logging in, so the empty gaEvents() below speaks for the
  // cancelled check alone.
  clearCalls();
  router->enableAdminMode();
  settle();
  auto check = adminCheck();
  ASSERT_TRUE(check);
  ASSERT_TRUE(ui::Interaction::tap(check->cancelButton()));
  settle();
  EXPECT_FALSE(adminCheck());
  EXPECT_TRUE(modes_.empty());
  EXPECT_TRUE(gaEvents().empty());
  EXPECT_EQ(KVBasicStore::numberForKey(kUserStaffMode), std::optional<double>(1));
  EXPECT_EQ(nameOf(detail()), "MTRestrictedUserModeViewController");
}

TEST_F(UserModeTest, RestrictedScreenTextsFollowTheAccessLevel) {
  struct Case {
    long accessLevel;
    const char* title;
    const char* message;
  };
  const std::vector<Case> cases = {
      {1, "Staff mode", "You are in staff mode. Switch to administrator mode in the account menu to see every feature."},
      {2, "Redemption only", "Your account can redeem vouchers. Use the button below to redeem."},
  };
  for (const auto& c : cases) {
    StoredLogin login;
    login.staffMode = true;
    login.accessLevel = c.accessLevel;
    if (c.accessLevel == 2) login.username = "staff@bluedoor.example";
    loggedInRouter(Idiom::Pad, login);
    auto restricted = std::dynamic_pointer_cast<MTRestrictedUserModeViewController>(detail());
    // A failed cast here means the detail side shows some other screen for this access level; the
    // level is printed to tell the cases apart.
    ASSERT_TRUE(restricted) << c.accessLevel;
    EXPECT_EQ(restricted->descriptionLabel()->text(), c.message);
    EXPECT_EQ(restricted->title(), c.title);
    // The title has to reach the container as well, since that is the controller around the
    // restricted screen. The check is skipped when there is no parent.
    if (auto parent = restricted->parentViewController()) {
      EXPECT_EQ(parent->title(), c.title);
    }
    EXPECT_TRUE(restricted->prefersFloatingActionViewVisible());
    // The expected value is an optional that holds an empty list, which differs from an empty
    // optional: the screen does answer, and names no incompatible option.
    EXPECT_EQ(restricted->incompatibleFloatingActionButtonOptions(), std::optional<std::vector<std::string>>(std::vector<std::string>{}));
    // The window goes before the router whose controllers it shows, and the user is cleared, so
    // the next access level logs in from the start.
    window_.reset();
    router_.reset();
    configuration()->setAppUser(nullptr);
  }
}

TEST_F(UserModeTest, AccountMenuSwitchesToStaffAndLogsOut) {
  loggedInRouter(Idiom::Pad);
  // Returns a pointer, so ASSERT, which needs a void function, cannot be used: a wrong number of
  // bar items is reported with EXPECT and ends in null, which the caller asserts on. The account
  // item is the last of the three.
  auto openMenu = [this]() -> std::shared_ptr<MTUserAccountActionsViewController> {
    auto items = split()->detailContainerViewController()->navigationItem()->rightBarButtonItems();
    EXPECT_EQ(items.size(), 3u);
    if (items.size() != 3u) return nullptr;
    ui::Interaction::tapBarButtonItem(items.back());
    settle();
    return std::dynamic_pointer_cast<MTUserAccountActionsViewController>(ui::Interaction::topViewController());
  };
  auto menu = openMenu();
  ASSERT_TRUE(menu) << "no account menu";
  EXPECT_TRUE(menu->adminSwitch()->isOn());
  EXPECT_EQ(menu->adminState()->text(), "On");
  ASSERT_TRUE(ui::Interaction::tap(menu->adminSwitch()));
  settle();
  EXPECT_EQ(modes_, (std::vector<std::string>{"false"}));
  EXPECT_EQ(nameOf(detail()), "MTRestrictedUserModeViewController");

  // The menu is opened anew, so the switch and its label must come from the mode now in force and
  // not from the tap made before.
  menu = openMenu();
  ASSERT_TRUE(menu);
  EXPECT_FALSE(menu->adminSwitch()->isOn());
  EXPECT_EQ(menu->adminState()->text(), "Off");
  // Settings, log out.
  ASSERT_EQ(menu->accountActionsItems().size(), 2u);
  // Lays the menu out first so that cellForItem has a cell to return. Item 1 is the second of the
  // two actions, the log out.
  ui::Interaction::layout();
  ASSERT_TRUE(ui::Interaction::tap(menu->collectionView()->cellForItem(ui::IndexPath::forItem(1, 0))));
  settle();
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Log out"));
  settle();
  EXPECT_TRUE(ui::Interaction::find("login_email"));
  EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));
  // Expects no value rather than 0: a log out removes the flag, while a switch to administrator
  // stores 0.
  EXPECT_FALSE(KVBasicStore::numberForKey(kUserStaffMode));
}

// The password check over a landscape tablet: the keyboard leaves the password and both buttons
// in sight, and the check goes back where it was when the keyboard goes.
TEST_F(UserModeTest, TheKeyboardLeavesTheCheckAndItsButtonsInSight) {
  StoredLogin login;
  login.staffMode = true;
  auto router = loggedInRouter(Idiom::Pad, login);
  auto& app = ui::Application::shared();
  // Turned before the check is opened, so the check is laid out for landscape from the beginning.
  app.rotate(ui::InterfaceOrientation::LandscapeRight, 0);
  settle();
  router->enableAdminMode();
  settle();
  auto check = adminCheck();
  ASSERT_TRUE(check);
  ui::Interaction::layout();
  // Nothing has been tapped yet: the check focuses its password field by itself, and that brings
  // the keyboard up.
  ASSERT_TRUE(check->passwordTextField()->isFirstResponder());
  ASSERT_TRUE(app.keyboard().isVisible());
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{check->passwordTextField(), check->loginButton(),
                                                                 check->cancelButton()}) {
    EXPECT_TRUE(inSight(view)) << view->accessibilityIdentifier() << " at " << onScreen(view).maxY()
                               << ", keyboard at " << app.keyboard().frame().minY();
  }
  renderWithKeyboard(*window_, "tablet-landscape-keyboard-admin-check");

  // A touch beside the check puts the keyboard away: the check is centred again.
  ui::Interaction::tapAt({4, app.statusBarFrame().maxY() + 4});
  ui::Interaction::layout();
  ASSERT_FALSE(app.keyboard().isVisible());
  // The button's superview stands for the check's content. Its middle may be off the screen's
  // middle by one point, and the scroll offset must be back at zero, so no shift made for the
  // keyboard remains.
  const auto content = check->loginButton()->superview();
  EXPECT_NEAR(onScreen(content).midY(), app.screenBounds().midY(), 1);
  EXPECT_EQ(check->contentScrollView()->contentOffset(), (ui::Point{0, 0}));

  // Typing the password and confirming with the button, the keyboard up.
  typePassword(check, "bluedoor-demo");
  ui::Interaction::layout();
  ASSERT_TRUE(app.keyboard().isVisible());
  ASSERT_TRUE(ui::Interaction::tap(check->loginButton()));
  settleUntil([&] { return !modes_.empty(); });
  EXPECT_EQ(modes_, (std::vector<std::string>{"true"}));
}

// Renders for a look (not compared): MC_ACCOUNT_PNG_DIR=/tmp/account writes them there.
TEST_F(UserModeTest, RendersOfTheLoginCheckAndRestrictedScreens) {
  // Null when the variable is not set. The screens are still built and rendered, and a render that
  // fails still fails the test; only the writing of files is left out.
  const char* dir = std::getenv("MC_ACCOUNT_PNG_DIR");
  auto write = [&](const std::string& name) {
    ui::Interaction::layout();
    auto image = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(image) << name;
    if (dir) image->writePNG(std::string(dir) + "/" + name + ".png");
  };
  MTLoginPresenter::setCountrySelectorBuilder(nullptr);
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    const std::string name = idiom == Idiom::Pad ? "tablet" : "phone";
    // The second round follows a logged-in one. User and token are both removed so that the
    // router's entry point leads to the login screen again.
    configuration()->setAppUser(nullptr);
    KVBasicStore::setInKeyChainNilString(std::nullopt, kUserTokenStoreKey);
    chooseCountry("US");
    auto router = makeRouter(idiom);
    router->setupInitialApplicationEntryPoint();
    settle();
    auto email = std::dynamic_pointer_cast<ui::TextField>(ui::Interaction::find("login_email"));
    ASSERT_TRUE(email);
    email->setText("owner@bluedoor.example");
    write(name + "-login");

    StoredLogin login;
    login.staffMode = true;
    // The login screen's window and router are dropped before loggedInRouter builds new ones for
    // the staff login.
    window_.reset();
    router_.reset();
    configuration()->setAppUser(nullptr);
    loggedInRouter(idiom, login);
    if (idiom == Idiom::Pad) {
      write(name + "-restricted");
      router_->enableAdminMode();
      settle();
      write(name + "-admin-check");
    } else {
      // The router never shows the restricted screen on the phone; it is rendered on its own.
      auto restricted = std::make_shared<MTRestrictedUserModeViewController>();
      auto navigation = std::make_shared<ui::NavigationController>();
      navigation->setViewControllers({restricted});
      auto alone = ui::Window::create();
      alone->setRootViewController(navigation);
      alone->makeKeyAndVisible();
      settle();
      ui::Interaction::layout();
      // Rendered directly because write() draws window_, while this screen lives in its own
      // window.
      auto image = ui::Renderer::render(*alone, 1);
      ASSERT_TRUE(image);
      if (dir) image->writePNG(std::string(dir) + "/" + name + "-restricted.png");
      // The separate window had become the key window; the router's window takes that role back
      // before the check is shown and rendered.
      window_->makeKeyAndVisible();
      // The phone has no restricted screen of its own; the check shows over the current screen.
      auto helper = std::make_shared<MTSwitchUserModeHelper>();
      // Starts the check from the router's active modal controller, without going through
      // enableAdminMode() on the router as the tablet branch does.
      helper->enableAdminModeFromViewController(router_->activeModalViewController());
      settle();
      write(name + "-admin-check");
    }
    window_.reset();
    router_.reset();
  }
}

}  // namespace
}  // namespace account_test
