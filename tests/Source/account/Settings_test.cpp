// The settings pages: the tablet's and the phone's main page (rows, values, the stored
// redemption location, the ENV row), the phone's change merchant and log out, About and the
// licences, and that the developer page exists only in developer builds.

#include "tests/Source/account/AccountFixture.h"

#include "Source/account/Settings/KVAcknowledgementsViewController.h"
#include "Source/account/Settings/KVSettingsAbout.h"
#include "Source/account/Settings/KVSettingsMainViewController.h"
#include "Source/account/Settings/KVSettingsOptionsTableViewController.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/FormViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "Source/account/Settings/MTSettingsAboutViewController.h"
#include "Source/account/Settings/MTSettingsMain.h"
#include "Source/account/Settings/MTSettingsMainViewController.h"
#include "Source/backend/model/KVManagedObject.h"
#include "Source/backend/model/KVServer.h"
#include "Source/shell/NSBundleRedemption.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "platform/foundation/Uuid.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"

namespace account_test {
namespace {

// Drives the settings screens with simulated taps and key presses and checks their form rows,
// shown texts, stored values and analytics events. openTabletSettings and openPhoneSettings log
// in, present the page and return the screen found on top, or null when another kind is there. The
// form behind that screen is then read with layoutOf, shown and fieldOf. Tests run a layout pass
// before they look up a cell to tap, and settle afterwards so that the resulting screen is in
// place. Window, router and app user are shared through the fixture, so a test that opens a second
// page drops all three first.
class SettingsTest : public AccountFixture {
 protected:
  // The tablet's settings, opened as the account pop-over opens them.
  std::shared_ptr<MTSettingsMainViewController> openTabletSettings() {
    loggedInRouter(Idiom::Pad);
    router_->presentApplicationSettingsViewControllerAnimated(true);
    settle();
    // Null when the screen on top is of another class, so callers assert the result before they
    // use it.
    return topSettings<MTSettingsMainViewController>();
  }
  // The phone's settings, opened as the phone dashboard opens them.
  std::shared_ptr<KVSettingsMainViewController> openPhoneSettings() {
    loggedInRouter(Idiom::Phone);
    auto settings = ui::Storyboard::named("KVSettings");
    // EXPECT with a return of its own: the ASSERT macros return nothing and cannot be used in a
    // function that returns a pointer.
    EXPECT_TRUE(settings);
    if (!settings) return nullptr;
    router_->presentViewController(settings->instantiateInitialViewController(), true);
    settle();
    return topSettings<KVSettingsMainViewController>();
  }
  // The screen on top: into navigation stacks and the root's containment.
  static std::shared_ptr<ui::ViewController> shownScreen() {
    auto vc = ui::Interaction::topViewController();
    // Goes down one container per step until a controller without children is reached. The limit
    // of eight steps keeps a containment that never ends from hanging the test.
    for (int depth = 0; vc && depth < 8; ++depth) {
      // Asked before the children, so a navigation stack answers with its own top screen and not
      // through its list of children.
      if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(vc)) {
        vc = navigation->topViewController();
      } else if (!vc->childViewControllers().empty()) {
        // The last child is taken as the visible one.
        vc = vc->childViewControllers().back();
      } else {
        break;
      }
    }
    return vc;
  }
  // Null also serves as the answer "this page is not showing", which the log out test uses to see
  // that the settings have closed.
  template <class T>
  std::shared_ptr<T> topSettings() {
    return std::dynamic_pointer_cast<T>(shownScreen());
  }
  // "key" per row, sections separated by "|".
  static std::string layoutOf(const ui::FormController& form) {
    std::string out;
    for (const auto& section : form.sections()) {
      // The separator goes in only once something has been written, so sections {user, merchant}
      // and {about} give "user merchant | about" with no separator at the front.
      if (!out.empty()) out += " | ";
      for (std::size_t i = 0; i < section.fields.size(); ++i) out += (i ? " " : "") + section.fields[i].key;
    }
    return out;
  }
  // Returns the display text of the first field with the key. A missing row gives "<no row>", so a
  // failed comparison tells an absent row from an empty one.
  static std::string shown(const ui::FormController& form, const std::string& key) {
    for (const auto& section : form.sections()) {
      for (const auto& field : section.fields) {
        if (field.key == key) return form.displayText(field);
      }
    }
    return "<no row>";
  }
  // The result points into the form and is null for an unknown key. Use it only while that form is
  // alive.
  static const ui::FormField* fieldOf(const ui::FormController& form, const std::string& key) {
    auto path = form.indexPathForField(key);
    return path ? form.field(*path) : nullptr;
  }
  // Needs a current managed object context, so a login has to be restored first. The URL is set on
  // a found server as well as on a new one, so an existing entry is brought up to date.
  static std::shared_ptr<KVServer> server(const std::string& identifier, const std::string& url) {
    auto s = KVServer::fetchWithIdentifier(identifier);
    if (!s) {
      s = KVServer::insertInManagedObjectContext(*KVManagedObject::currentContext());
      s->setIdentifier(identifier);
    }
    s->setUrl(url);
    return s;
  }
};

TEST_F(SettingsTest, TabletPageShowsAccountRowsAndAboutWithoutPhoneRows) {
  auto screen = openTabletSettings();
  ASSERT_TRUE(screen) << "no tablet settings";
  // The style is read from the controller the root presents, since the settings page itself sits
  // deeper, inside a navigation controller.
  EXPECT_EQ(router_->rootViewController()->presentedViewController()->modalPresentationStyle(),
            ui::ModalPresentationStyle::FormSheet);
  EXPECT_EQ(screen->title(), "Settings");
  ASSERT_TRUE(screen->closeBarButton());
  EXPECT_EQ(screen->closeBarButton()->title(), "Close");
  EXPECT_TRUE(screen->prefersFloatingActionViewHidden());
  auto form = screen->formController();
  EXPECT_EQ(layoutOf(*form), "user merchant location | about");
  EXPECT_EQ(form->sections()[0].header.value_or("<none>"), "Account");
  EXPECT_EQ(form->sections()[1].header.value_or(""), "");
  EXPECT_EQ(shown(*form, "user"), "owner@bluedoor.example");
  EXPECT_EQ(shown(*form, "merchant"), "Blue Door Bakery");
  const auto* location = fieldOf(*form, "location");
  // Guards the two dereferences that follow.
  ASSERT_TRUE(location);
  EXPECT_EQ(location->placeholder, "Where you redeem, e.g. Front desk");
  EXPECT_EQ(location->action, "reloadForm");

  // Close: the sheet goes.
  ui::Interaction::tapBarButtonItem(screen->closeBarButton());
  settle();
  EXPECT_FALSE(router_->rootViewController()->presentedViewController());
}

// Works on the model alone, without a screen. The same model object is kept throughout, so the
// test also shows that the row list follows the override instead of being fixed when the model is
// built.
TEST_F(SettingsTest, EnvRowOnlyWhileAServerOverrideIsSet) {
  restoreLogin();
  auto model = std::make_shared<MTSettingsMain>();
  // Asks fields() anew on each call; a list taken once would not show the ENV row come and go.
  auto keys = [&] {
    std::vector<std::string> out;
    for (const auto& f : model->fields()) out.push_back(f.key);
    return out;
  };
  EXPECT_EQ(keys(), (std::vector<std::string>{"user", "merchant", "location", "about"}));
  KVConfigurationManager::sharedMananger().overrideWithServer(server("staging", "https://staging.kolvane.example"));
  EXPECT_EQ(keys(), (std::vector<std::string>{"user", "merchant", "location", "about", "ENV"}));
  EXPECT_EQ(model->fieldDescription("ENV"), std::optional<std::string>("https://staging.kolvane.example"));
  // Takes the override back, which both proves that the row goes with it and leaves the shared
  // manager without the staging server.
  KVConfigurationManager::sharedMananger().overrideWithServer(nullptr);
  EXPECT_EQ(keys().size(), 4u);
}

TEST_F(SettingsTest, LocationIsStoredAsTypedOrRemovedWhenEmpty) {
  struct Case {
    const char* typed;
    std::optional<std::string> stored;
  };
  const std::vector<Case> cases = {{"Front desk", std::string("Front desk")}, {"", std::nullopt}};
  // The first case has to replace this text. The second starts after "Front desk" was stored, so
  // its empty input has something to remove.
  KVBasicStore::setNilString(std::string("Old counter"), kRedemptionLocation);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto screen = openTabletSettings();
    ASSERT_TRUE(screen);
    auto form = screen->formController();
    // The row's text field is looked up only after a layout pass, since it belongs to a cell.
    ui::Interaction::layout();
    auto field = form->textFieldForField("location");
    ASSERT_TRUE(field);
    ASSERT_TRUE(ui::Interaction::tap(field));
    // The click put the caret where it landed: to the end, then everything deleted.
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::End));
    // One backward deletion per unit of the text, 11 for "Old counter". The texts here are plain
    // ASCII, so the size equals the number of characters.
    ASSERT_TRUE(ui::Interaction::deleteBackward(static_cast<int>(field->text().size())));
    // Looks at the first character: for the empty case that is the terminator, so nothing is typed
    // and the field stays empty.
    if (*c.typed) {
      ASSERT_TRUE(ui::Interaction::type(c.typed));
    }
    ASSERT_TRUE(ui::Interaction::pressReturn());
    settle();
    // Stored when the page goes, not while typing.
    ui::Interaction::tapBarButtonItem(screen->closeBarButton());
    settle();
    // Compares optionals, so the empty case passes only when no value is stored; a stored empty
    // string would fail.
    EXPECT_EQ(KVBasicStore::stringForKey(kRedemptionLocation), c.stored);
    // A new page starts from the stored text.
    EXPECT_EQ(MTSettingsMain().location(), c.stored.value_or(""));
    // Window, router and user are dropped so that the next case logs in and opens a page of its
    // own.
    window_.reset();
    router_.reset();
    configuration()->setAppUser(nullptr);
  }
}

TEST_F(SettingsTest, PhonePageAddsChangeMerchantAndLogOutBeforeAbout) {
  auto screen = openPhoneSettings();
  ASSERT_TRUE(screen) << "no phone settings";
  auto form = screen->formController();
  EXPECT_EQ(layoutOf(*form), "user merchant location changeMerchant logOut | about");
  EXPECT_EQ(shown(*form, "user"), "owner@bluedoor.example");
  // Maps each row key to a cell property path and the accessibility label expected there. Rows
  // with a detail text carry it on the detail label, the editable row on its text field and the
  // plain rows on the text label.
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> labels = {
      {"user", {"detailTextLabel.accessibilityLabel", "settings_user"}},
      {"merchant", {"detailTextLabel.accessibilityLabel", "settings_merchant"}},
      {"location", {"textField.accessibilityLabel", "settings_location"}},
      {"changeMerchant", {"textLabel.accessibilityLabel", "settings_change_merchant"}},
      {"logOut", {"textLabel.accessibilityLabel", "settings_logout"}},
      {"about", {"textLabel.accessibilityLabel", "settings_about"}},
  };
  for (const auto& [key, property] : labels) {
    const auto* field = fieldOf(*form, key);
    ASSERT_TRUE(field) << key;
    auto it = field->cellProperties.find(property.first);
    // Has to stop the test: the iterator is dereferenced on the next line.
    ASSERT_NE(it, field->cellProperties.end()) << key;
    // std::get throws when the property holds another type than a string, so a wrong type fails
    // the test too.
    EXPECT_EQ(std::get<std::string>(it->second), property.second) << key;
  }
  // Dereferenced without a check because the loop above has already asserted that both rows exist.
  EXPECT_EQ(fieldOf(*form, "changeMerchant")->action, "changeMerchantAction:");
  EXPECT_EQ(fieldOf(*form, "logOut")->action, "logOutAction:");

  // Drops what was recorded while the page opened, so the exact comparison below sees the tap
  // alone.
  clearCalls();
  ui::Interaction::layout();
  ASSERT_TRUE(ui::Interaction::tap(form->cellForField("changeMerchant")));
  settle();
  EXPECT_EQ(gaEvents(), (std::vector<std::string>{"GA:SETTINGS/CHANGE_MERCHANT_CLICK"}));
}

TEST_F(SettingsTest, PhoneDashboardStandInLeadsToTheSettings) {
  // Without a phone dashboard of its own the application shows the feature menu; its left bar
  // item opens the phone's settings.
  ui::Storyboard::clearRegistry();
  // Only the account module's storyboards are put back after the clearing, and this has to happen
  // before loggedInRouter brings up the first screen.
  MTAccountModules::registerStoryboards();
  loggedInRouter(Idiom::Phone);
  auto menu = shownScreen();
  ASSERT_TRUE(menu);
  ASSERT_EQ(nameOf(menu), "MTMenuViewController");
  auto entry = menu->navigationItem()->leftBarButtonItem();
  ASSERT_TRUE(entry) << "no settings entry";
  EXPECT_EQ(entry->title(), "Settings");
  ui::Interaction::tapBarButtonItem(entry);
  settle();
  EXPECT_TRUE(topSettings<KVSettingsMainViewController>());
}

// Taps the row twice. The first round dismisses the question and must leave the session, the page
// and the event list untouched; the second confirms it and must clear them.
TEST_F(SettingsTest, PhoneLogOutAsksThenForgetsTheSessionAndShowsTheLogin) {
  auto screen = openPhoneSettings();
  ASSERT_TRUE(screen);
  auto form = screen->formController();
  ui::Interaction::layout();
  clearCalls();
  ASSERT_TRUE(ui::Interaction::tap(form->cellForField("logOut")));
  settle();
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  // The question has a message but no title at all.
  EXPECT_FALSE(alert->alertTitle());
  EXPECT_EQ(alert->message().value_or(""), "Do you really want to log out?");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Dismiss"));
  settle();
  // The row tap by itself records nothing; the event belongs to the confirmed log out.
  EXPECT_TRUE(gaEvents().empty());
  EXPECT_TRUE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));
  EXPECT_TRUE(topSettings<KVSettingsMainViewController>());

  // The same form can be used again because dismissing the alert left the page open.
  ASSERT_TRUE(ui::Interaction::tap(form->cellForField("logOut")));
  settle();
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Log out"));
  settle();
  EXPECT_EQ(gaEvents(), (std::vector<std::string>{"GA:SETTINGS/LOGOUT_CLICK"}));
  // Token, name and password have to go together: one left in the key chain would outlive the
  // session.
  for (const char* key : {kUserTokenStoreKey, kUserNameStoreKey, kUserPasswordStoreKey}) {
    EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(key)) << key;
  }
  EXPECT_FALSE(KVBasicStore::numberForKey(kUserStaffMode));
  // Holds both when there is no app user and when there is one without a token.
  EXPECT_FALSE(configuration()->appUser() && configuration()->appUser()->token());
  expectNoPlainSecrets();
  EXPECT_FALSE(topSettings<KVSettingsMainViewController>()) << "the settings closed first";
  EXPECT_TRUE(ui::Interaction::find("login_email")) << "the login screen is back";
}

TEST_F(SettingsTest, AboutPageShowsVersionCountryDeviceAndLicences) {
  auto screen = openTabletSettings();
  ASSERT_TRUE(screen);
  ui::Interaction::layout();
  ASSERT_TRUE(ui::Interaction::tap(screen->formController()->cellForField("about")));
  settle();
  // About is pushed onto the navigation controller that already holds the settings, so it is found
  // as the top of that stack.
  auto about = std::dynamic_pointer_cast<MTSettingsAboutViewController>(screen->navigationController()->topViewController());
  ASSERT_TRUE(about) << "no About page";
  EXPECT_EQ(about->title(), "About");
  auto form = about->formController();
  EXPECT_EQ(layoutOf(*form), "version country vendorId | copyright licenses");
  EXPECT_EQ(form->sections()[1].header.value_or(""), "Legal");
  EXPECT_EQ(shown(*form, "version"), NSBundleRedemption::humanVersion());
  // The check before compares the row with its source and would also pass if both were empty; this
  // one rules that out.
  EXPECT_FALSE(shown(*form, "version").empty());
  EXPECT_EQ(shown(*form, "country"), configuration()->appCountry()->localizedCountryName());
  EXPECT_EQ(shown(*form, "vendorId"), foundation::Uuid::vendorIdentifier());
  EXPECT_EQ(shown(*form, "copyright"), KVSettingsAbout::kLegalLine);
  EXPECT_EQ(fieldOf(*form, "vendorId")->cellStyle, std::optional<ui::TableViewCellStyle>(ui::TableViewCellStyle::Subtitle));

  ui::Interaction::layout();
  ASSERT_TRUE(ui::Interaction::tap(form->cellForField("licenses")));
  settle();
  // The licences go onto the same stack as a third page.
  auto licences = std::dynamic_pointer_cast<KVAcknowledgementsViewController>(
      screen->navigationController()->topViewController());
  ASSERT_TRUE(licences) << "no licences";
  EXPECT_EQ(licences->title(), "Other licences");
  // Stops the test on an empty list, because front() on an empty vector is undefined.
  ASSERT_FALSE(licences->acknowledgements().empty());
  EXPECT_EQ(licences->acknowledgements().front().title, "ICU");
}

TEST_F(SettingsTest, OptionListsMarkTheCurrentChoiceAndTheTaxListWarnsOnAChange) {
  class OptionForm : public ui::Form {
   public:
    // The form has one option row whose value is an index into options: 0 is "Included", 1 is
    // "Excluded".
    std::vector<ui::FormField> fields() override {
      ui::FormField tax;
      tax.key = "tax";
      tax.type = ui::FormFieldType::Option;
      tax.title = "Tax";
      tax.options = {"Included", "Excluded"};
      // Replaces the standard option list with the tax list. It receives the form controller along
      // with the field, so a choice made on the pushed page can reach this form's model.
      tax.optionsViewController = [](const ui::FormField& field, const std::shared_ptr<ui::FormController>& form) {
        return std::make_shared<KVSettingsTaxesOptionsTableViewController>(field, form);
      };
      return {tax};
    }
  };
  auto model = std::make_shared<OptionForm>();
  model->setValueForKey("tax", 0);
  auto page = std::make_shared<ui::FormViewController>(model);
  auto navigation = ui::NavigationController::withRoot(page);
  // Over the router, as the phone's settings are: the warning shows where the application's
  // alerts do.
  makeRouter(Idiom::Phone);
  router_->presentViewController(navigation, true);
  settle();
  // Pushes the list from the form row and returns it, or null when another page is on top. It is
  // called once per choice, since choosing pops the list and the next round needs a new one.
  auto openList = [&]() -> std::shared_ptr<KVSettingsTaxesOptionsTableViewController> {
    ui::Interaction::layout();
    EXPECT_TRUE(ui::Interaction::tap(page->formController()->cellForField("tax")));
    settle();
    return std::dynamic_pointer_cast<KVSettingsTaxesOptionsTableViewController>(navigation->topViewController());
  };
  auto list = openList();
  ASSERT_TRUE(list) << "no option list";
  ui::Interaction::layout();
  auto current = list->tableView()->cellForRow(ui::IndexPath::forRow(0, 0));
  auto other = list->tableView()->cellForRow(ui::IndexPath::forRow(1, 0));
  ASSERT_TRUE(current && other);
  // Colour marks the choice: the row whose index equals the stored value 0 is green, the other
  // dark grey.
  EXPECT_EQ(current->textLabel()->textColor(), UIColorMerchant::MTGreenColor());
  EXPECT_EQ(other->textLabel()->textColor(), UIColorMerchant::MTDarkGrayColor());

  // The current option again: no warning, back to the form.
  ASSERT_TRUE(ui::Interaction::tap(current));
  settle();
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  EXPECT_EQ(navigation->topViewController(), page);

  // Another option: stored, the warning, and back.
  list = openList();
  ASSERT_TRUE(list);
  ui::Interaction::layout();
  ASSERT_TRUE(ui::Interaction::tap(list->tableView()->cellForRow(ui::IndexPath::forRow(1, 0))));
  settle();
  // The index of the chosen row is stored, not its title.
  EXPECT_EQ(model->valueForKey("tax"), ui::FormValue(1));
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle().value_or(""), "Note");
  EXPECT_EQ(alert->message().value_or(""), "Amounts you enter from now on include this tax setting.");
  ui::Interaction::chooseAlertAction("Dismiss");
  settle();
  EXPECT_EQ(navigation->topViewController(), page);
}

// What is checked depends on how the suite was built: with MC_DEVELOPER_TOOLS the test skips
// itself, without it neither the class nor the storyboard may be registered.
TEST_F(SettingsTest, DeveloperPageIsNotInThisBuild) {
#if defined(MC_DEVELOPER_TOOLS)
  GTEST_SKIP() << "a developer build: the developer tools suite covers the page";
#else
  EXPECT_FALSE(MTClassRegistry::hasViewControllerClass("MTSettingsDeveloperViewController"));
  EXPECT_FALSE(ui::Storyboard::named("MTModuleSelector"));
#endif
}

// Renders for a look (not compared): MC_ACCOUNT_PNG_DIR=/tmp/account writes them there.
TEST_F(SettingsTest, RendersOfTheSettingsPages) {
  // Without the variable the pages are still opened and rendered, and a render without an image
  // still fails; only the writing of files is left out.
  const char* dir = std::getenv("MC_ACCOUNT_PNG_DIR");
  auto write = [&](const std::string& name) {
    ui::Interaction::layout();
    auto image = ui::Renderer::render(*window_, 1);
    // ASSERT leaves just this lambda, so after a failed render the test goes on with the next
    // page.
    ASSERT_TRUE(image) << name;
    if (dir) image->writePNG(std::string(dir) + "/" + name + ".png");
  };
  KVBasicStore::setNilString(std::string("Front desk"), kRedemptionLocation);
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    const std::string name = idiom == Idiom::Pad ? "tablet" : "phone";
    // One pointer serves both idioms, because the phone's page converts to the tablet's class.
    std::shared_ptr<MTSettingsMainViewController> screen;
    if (idiom == Idiom::Pad) {
      screen = openTabletSettings();
    } else {
      screen = openPhoneSettings();
    }
    ASSERT_TRUE(screen) << name;
    write(name + "-settings");
    ui::Interaction::layout();
    ASSERT_TRUE(ui::Interaction::tap(screen->formController()->cellForField("about")));
    settle();
    write(name + "-about");
    // The second idiom needs a window and a router of its own, so those of the first are dropped
    // together with its user.
    window_.reset();
    router_.reset();
    configuration()->setAppUser(nullptr);
  }
}

}  // namespace
}  // namespace account_test
