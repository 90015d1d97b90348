// The tablet's account pop-over: its rows and administrator section per mode and access level,
// the switch through the password check, the actions through the router, and log out.

#include "tests/Source/account/AccountFixture.h"

#include "Source/account/AccountActions/MTUserAccountActionDO.h"
#include "Source/account/AccountActions/MTUserAccountActionsViewController.h"
#include "Source/account/AccountActions/MTUserAccountCell.h"
#include "Source/account/Login/MTLoginViewController.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVPlace.h"
#include "Source/backend/model/KVUser.h"
#include "Source/account/Settings/MTSettingsMainViewController.h"
#include "Source/shell/router/MTSplitDetailContainerViewController.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"

namespace account_test {
namespace {

// Drives the pop-over as a user would, through taps on the tablet's split view, and reads the
// outcome from the screens, the stored keys and the recorded tracking calls.
class AccountActionsTest : public AccountFixture {
 protected:
  // Taps the split view's account button and answers the pop-over it opened.
  std::shared_ptr<MTUserAccountActionsViewController> openActions() {
    auto items = split()->detailContainerViewController()->navigationItem()->rightBarButtonItems();
    // An EXPECT with an early return, because gtest's ASSERT macros need a function returning
    // void. Callers assert on the pointer instead.
    EXPECT_FALSE(items.empty());
    if (items.empty()) return nullptr;
    // The account button is the last of the right bar items.
    ui::Interaction::tapBarButtonItem(items.back());
    settle();
    return std::dynamic_pointer_cast<MTUserAccountActionsViewController>(ui::Interaction::topViewController());
  }
  static std::vector<std::string> titles(const MTUserAccountActionsViewController& screen) {
    std::vector<std::string> out;
    for (const auto& item : screen.accountActionsItems()) out.push_back(item->title());
    return out;
  }
  // `item` is the row's position in accountActionsItems. For an administrator 0 is change
  // merchant, 1 settings and 2 log out.
  static std::shared_ptr<MTUserAccountCell> cell(const MTUserAccountActionsViewController& screen, int item) {
    ui::Interaction::layout();
    return std::dynamic_pointer_cast<MTUserAccountCell>(screen.collectionView()->cellForItem(ui::IndexPath::forItem(item, 0)));
  }
  // Reaches the password check through its field, whose delegate is the screen. isAdminScene tells
  // it from the ordinary login screen, and null means that no check is showing.
  std::shared_ptr<MTLoginViewController> adminCheck() const {
    auto field = std::dynamic_pointer_cast<ui::TextField>(ui::Interaction::find("login_password"));
    auto screen = field ? std::dynamic_pointer_cast<MTLoginViewController>(field->delegate()) : nullptr;
    return screen && screen->isAdminScene() ? screen : nullptr;
  }
  bool popoverShown() const { return router_->popoverPresentationController() != nullptr; }
};

// Runs one table of logins, each against a new router. Both the second and third logins are in
// staff mode, yet only the second loses the change-merchant row, and only the third has no
// administrator section, so neither follows from the mode alone.
TEST_F(AccountActionsTest, RowsAndAdministratorSectionFollowModeAndAccessLevel) {
  struct Case {
    const char* name;
    long accessLevel;
    bool staffMode;
    std::vector<std::string> rows;
    bool sectionShown;
    bool switchOn;
    const char* state;
    const char* description;
  };
  const std::vector<std::string> adminRows = {"Change merchant", "Settings", "Log out"};
  const std::vector<Case> cases = {
      {"administrator", 1, false, adminRows, true, true, "On", "You see every feature of the merchant."},
      {"staff who may be administrator", 1, true, {"Settings", "Log out"}, true, false, "Off",
       "Switch on to see every feature. You will be asked for your password."},
      {"redemption only", 2, true, adminRows, false, false, "", ""},
  };
  for (const auto& c : cases) {
    // Puts the case's name into failure messages, since the cases share the same assertions.
    SCOPED_TRACE(c.name);
    StoredLogin login;
    login.accessLevel = c.accessLevel;
    login.staffMode = c.staffMode;
    // Access level 2 goes with the staff account throughout these tests.
    if (c.accessLevel == 2) login.username = "staff@bluedoor.example";
    loggedInRouter(Idiom::Pad, login);
    auto screen = openActions();
    ASSERT_TRUE(screen);
    EXPECT_EQ(titles(*screen), c.rows);
    EXPECT_TRUE(screen->prefersFloatingActionViewHidden());
    EXPECT_EQ(screen->adminView()->isHidden(), !c.sectionShown);
    if (c.sectionShown) {
      EXPECT_EQ(screen->adminTitle()->text(), "Administrator mode");
      EXPECT_EQ(screen->adminSwitch()->isOn(), c.switchOn);
      // The remembered value has to start out equal to the switch, because an event that brings
      // the same value again is ignored. A mismatch here would make the first tap misfire.
      EXPECT_EQ(screen->switchLastValue(), c.switchOn);
      EXPECT_EQ(screen->adminState()->text(), c.state);
      EXPECT_EQ(screen->adminStateDescription()->text(), c.description);
      EXPECT_EQ(screen->adminSwitch()->onTintColor(), std::optional<ui::Color>(UIColorMerchant::MTKolvaneGreenColor()));
    } else {
      // A hidden section must also give up its height, or the pop-over would keep an empty strip.
      EXPECT_EQ(screen->adminViewHeightConstraint(), 0);
    }
    // 250 pt wide, as tall as the rows (65 pt each, no subtitles) and the section.
    const double rows = 65.0 * static_cast<double>(c.rows.size());
    EXPECT_EQ(screen->preferredContentSize().width, 250);
    // With the section hidden, three rows give 3 * 65 + 0 = 195 pt. The staff case has two rows,
    // 130 pt, plus whatever height the section has.
    EXPECT_EQ(screen->preferredContentSize().height, rows + screen->adminViewHeightConstraint());
    auto first = cell(*screen, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title()->text(), c.rows.front());
    EXPECT_EQ(first->frame().size.height, 65);
    // Only the change-merchant row carries an identifier here; in the staff case the first row is
    // Settings and its label is empty.
    EXPECT_EQ(first->title()->accessibilityLabel(), c.rows.front() == "Change merchant" ? "settings_change_merchant" : "");
    // Drops the window, the router and the user, so that the next case logs in from nothing rather
    // than on top of this session.
    window_.reset();
    router_.reset();
    configuration()->setAppUser(nullptr);
  }
}

// Works on entries and cells directly, without a router or an open pop-over.
TEST_F(AccountActionsTest, EntriesAndCellHeights) {
  auto plain = MTUserAccountActionDO::userAccountActiontWithTitle("A", MTUserAccountActionSettings);
  EXPECT_FALSE(plain->hasSubtitle());
  EXPECT_EQ(MTUserAccountCell::calculateHeightForUserAccountAction(*plain), 65);
  // An empty subtitle counts as none, so such a row keeps the plain 65 pt instead of the 85 pt of
  // a row with two texts.
  auto emptySubtitle = MTUserAccountActionDO::userAccountActiontWithTitle("A", "", MTUserAccountActionChangePlace);
  EXPECT_FALSE(emptySubtitle->hasSubtitle());
  auto withSubtitle = MTUserAccountActionDO::userAccountActiontWithTitle("A", "Main street", MTUserAccountActionChangePlace);
  EXPECT_TRUE(withSubtitle->hasSubtitle());
  EXPECT_EQ(MTUserAccountCell::calculateHeightForUserAccountAction(*withSubtitle), 85);

  // The change-place entry names the logged-in merchant's place, when there is one.
  EXPECT_FALSE(MTUserAccountActionsViewController::changePlaceItem()->hasSubtitle());
  // Until here no user was logged in, which is why the entry above had no subtitle. The restored
  // login supplies the merchant login that the place is attached to.
  restoreLogin();
  auto place = KVPlace::insertInManagedObjectContext(*KVManagedObject::currentContext());
  place->setIdentifier(std::string("20001"));
  place->setName(std::string("Blue Door Downtown"));
  configuration()->appUser()->merchantLogin()->setPlaceLogin(place);
  auto changePlace = MTUserAccountActionsViewController::changePlaceItem();
  EXPECT_EQ(changePlace->subtitle(), "Blue Door Downtown");
  EXPECT_EQ(changePlace->action(), MTUserAccountActionChangePlace);

  // A cell with a subtitle moves its title up by half the title's height.
  auto cell = MTUserAccountCell::make();
  cell->setUpWithUserAccountAction(*changePlace);
  EXPECT_LT(cell->titleCenterYconstant(), 0);
  EXPECT_FALSE(cell->subtitle()->isHidden());
  EXPECT_EQ(cell->subtitle()->text(), "Blue Door Downtown");
  // The same cell is set up again with a plain entry, as happens when cells are reused: the title
  // offset and the subtitle of the previous entry must both be undone.
  cell->setUpWithUserAccountAction(*plain);
  EXPECT_EQ(cell->titleCenterYconstant(), 0);
  EXPECT_TRUE(cell->subtitle()->isHidden());
}

// Leaving administrator mode takes a single tap, while returning to it needs the password. Both
// directions are checked in the running configuration, in the stored flag and in the detail
// screen.
TEST_F(AccountActionsTest, SwitchGoesToStaffAndBackThroughThePasswordCheck) {
  loggedInRouter(Idiom::Pad);
  auto screen = openActions();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ui::Interaction::tap(screen->adminSwitch()));
  settle();
  EXPECT_FALSE(KVConfigurationManager::sharedMananger().isUserInAdminMode());
  // The mode is stored as well as switched: 1 stands for staff mode and 0 for administrator mode.
  EXPECT_EQ(KVBasicStore::numberForKey(kUserStaffMode), std::optional<double>(1));
  EXPECT_EQ(nameOf(detail()), "MTRestrictedUserModeViewController");
  EXPECT_FALSE(popoverShown());

  // The first pop-over closed with the mode change, so a new one is opened and must show the
  // switch off.
  screen = openActions();
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->adminSwitch()->isOn());
  ASSERT_TRUE(ui::Interaction::tap(screen->adminSwitch()));
  settle();
  auto check = adminCheck();
  ASSERT_TRUE(check) << "no password check";
  // The tap gives the field the focus, since typed text goes to the first responder.
  ASSERT_TRUE(ui::Interaction::tap(check->passwordTextField()));
  ASSERT_TRUE(ui::Interaction::type("bluedoor-demo"));
  ASSERT_TRUE(ui::Interaction::tap(check->loginButton()));
  // The password is checked by a request, so the test waits for the mode itself to change;
  // settling alone might end before the answer arrives.
  settleUntil([] { return KVConfigurationManager::sharedMananger().isUserInAdminMode(); });
  EXPECT_EQ(KVBasicStore::numberForKey(kUserStaffMode), std::optional<double>(0));
  EXPECT_NE(nameOf(detail()), "MTRestrictedUserModeViewController");
}

// Covers the two events that must not switch modes: one that repeats the last value, and one from
// a user without the right to be administrator.
TEST_F(AccountActionsTest, SwitchEventsThatChangeNothingDoNothing) {
  // The value it was last acted on: no mode change, the pop-over stays.
  loggedInRouter(Idiom::Pad);
  auto screen = openActions();
  ASSERT_TRUE(screen);
  // Sends the event without moving the switch, so its value still equals switchLastValue.
  screen->adminSwitch()->sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
  settle();
  EXPECT_TRUE(KVConfigurationManager::sharedMananger().isUserInAdminMode());
  EXPECT_TRUE(popoverShown());
  window_.reset();
  router_.reset();
  configuration()->setAppUser(nullptr);

  // Switched on by a user who may not be administrator: only the value is recorded.
  StoredLogin login;
  login.username = "staff@bluedoor.example";
  login.accessLevel = 2;
  login.staffMode = true;
  loggedInRouter(Idiom::Pad, login);
  screen = openActions();
  ASSERT_TRUE(screen);
  // The section is hidden at this access level, leaving no switch to tap, so the value is set and
  // the event sent by hand.
  screen->adminSwitch()->setOn(true);
  screen->adminSwitch()->sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
  settle();
  EXPECT_TRUE(screen->switchLastValue());
  // No password check opens either: the access level is what stops the change, not a failed
  // password.
  EXPECT_FALSE(adminCheck());
  EXPECT_TRUE(popoverShown());
  EXPECT_FALSE(KVConfigurationManager::sharedMananger().isUserInAdminMode());
}

TEST_F(AccountActionsTest, ChangeMerchantAndSettingsCloseThePopoverFirst) {
  loggedInRouter(Idiom::Pad);
  auto screen = openActions();
  ASSERT_TRUE(screen);
  // Forgets the tracking recorded during login and opening, so that the event lists below can be
  // compared exactly.
  clearCalls();
  ASSERT_TRUE(ui::Interaction::tap(cell(*screen, 1)));  // settings
  settle();
  EXPECT_FALSE(popoverShown());
  // Settings are presented by the router's root screen, not by the pop-over, which has already
  // gone.
  auto sheet = std::dynamic_pointer_cast<ui::NavigationController>(router_->rootViewController()->presentedViewController());
  ASSERT_TRUE(sheet) << "no settings";
  EXPECT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
  EXPECT_TRUE(std::dynamic_pointer_cast<MTSettingsMainViewController>(sheet->topViewController()));
  // The settings row sends no support event.
  EXPECT_TRUE(gaEvents().empty());
  // The sheet has to go before the account button can be used again.
  sheet->dismiss(false);
  settle();

  screen = openActions();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ui::Interaction::tap(cell(*screen, 0)));  // change merchant
  // The setup flow goes on once its requests are answered, whenever that is.
  settle();
  finishRequestsInFlight();
  settle();
  // The merchant selection itself belongs to the setup flow; here the pop-over has gone first.
  EXPECT_FALSE(popoverShown());
  // Calls were not cleared after the settings part, so this exact list also shows that closing the
  // sheet and reopening the pop-over record no event.
  EXPECT_EQ(gaEvents(), (std::vector<std::string>{"GA:SETTINGS/CHANGE_MERCHANT_CLICK", "GA:TOUR/ONBOARDING_SHOW"}));
}

// Goes through the question twice on the same pop-over, first cancelling and then confirming, to
// show that nothing is lost before the confirmation.
TEST_F(AccountActionsTest, LogOutAsksFirstThenForgetsTheSession) {
  loggedInRouter(Idiom::Pad);
  auto screen = openActions();
  ASSERT_TRUE(screen);
  clearCalls();
  ASSERT_TRUE(ui::Interaction::tap(cell(*screen, 2)));
  settle();
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  // The question has a message but no title.
  EXPECT_FALSE(alert->alertTitle());
  EXPECT_EQ(alert->message().value_or(""), "Do you really want to log out?");
  ASSERT_EQ(alert->actions().size(), 2u);

  // Cancelling keeps everything.
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Dismiss"));
  settle();
  // The log-out event belongs to the confirmation: neither the tap on the row nor cancelling
  // records it.
  EXPECT_TRUE(gaEvents().empty());
  EXPECT_TRUE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));
  EXPECT_FALSE(ui::Interaction::find("login_email"));

  // Taps the same screen object again, which relies on the pop-over having stayed open after the
  // cancel.
  ASSERT_TRUE(ui::Interaction::tap(cell(*screen, 2)));
  settle();
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Log out"));
  settle();
  EXPECT_EQ(gaEvents(), (std::vector<std::string>{"GA:SETTINGS/LOGOUT_CLICK"}));
  EXPECT_FALSE(popoverShown());
  EXPECT_TRUE(ui::Interaction::find("login_email")) << "the login screen is back";
  // The token, user name and password must be gone from the keychain, not merely unused.
  for (const char* key : {kUserTokenStoreKey, kUserNameStoreKey, kUserPasswordStoreKey}) {
    EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(key)) << key;
  }
  // The staff flag is removed rather than set to 0, unlike after a switch back to administrator
  // mode, so the next login does not inherit a mode.
  EXPECT_FALSE(KVBasicStore::numberForKey(kUserStaffMode));
  expectNoPlainSecrets();
}

// Renders for a look (not compared): MC_ACCOUNT_PNG_DIR=/tmp/account writes them there.
TEST_F(AccountActionsTest, RendersOfThePopover) {
  // Null when the variable is unset. The pop-over is still opened and rendered then, so the test
  // checks that drawing works, and only the writing is skipped.
  const char* dir = std::getenv("MC_ACCOUNT_PNG_DIR");
  // The two levels give the two layouts: level 1 with the administrator section, level 2 without
  // it. The level also ends up in the file name, as in account-actions-level1.png.
  for (long level : {1L, 2L}) {
    StoredLogin login;
    login.accessLevel = level;
    login.staffMode = level == 2;
    if (level == 2) login.username = "staff@bluedoor.example";
    loggedInRouter(Idiom::Pad, login);
    ASSERT_TRUE(openActions());
    ui::Interaction::layout();
    auto image = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(image);
    if (dir) image->writePNG(std::string(dir) + "/account-actions-level" + std::to_string(level) + ".png");
    window_.reset();
    router_.reset();
    configuration()->setAppUser(nullptr);
  }
}

}  // namespace
}  // namespace account_test
