/*
 * Builds a settings page from a list of field descriptions and checks the table made from it:
 * sections, rows, looks, edits, navigation and links. SettingsForm lists the fields and supplies
 * computed texts, while SettingsScreen writes down the actions and changes it is told of, so a
 * test can compare them as strings. The fixture shows the screen inside a navigation controller in
 * a window, which rows that push another screen depend on. Tests tap and type through Interaction,
 * move the clock with advance, then read the model, the records or the cells. One test feeds a
 * property list to the acknowledgements screen instead.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/ui/AcknowledgementsViewController.h"
#include "platform/ui/FormOptionsViewController.h"
#include "platform/ui/FormViewController.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

const Color kDarkGray = Color::rgba(0.3, 0.3, 0.3);

// A header that is given starts a new section, even an empty one; with no header the field joins
// the section of the field before it.
FormField makeField(std::string key, FormFieldType type, std::optional<std::string> title = std::nullopt,
                    std::optional<std::string> header = std::nullopt) {
  FormField f;
  f.key = std::move(key);
  f.type = type;
  f.title = std::move(title);
  f.header = std::move(header);
  return f;
}

// A settings page as the account screens describe theirs.
class SettingsForm : public Form {
 public:
  std::vector<FormField> fields() override {
    std::vector<FormField> out;
    FormField user = makeField("user", FormFieldType::Label, "User", "Account");
    // The key is a path: the part before the dot picks a view of the cell, the part after it the
    // property to set there.
    user.cellProperties["textLabel.font"] = Font::boldSystemFont(13);
    user.cellProperties["detailTextLabel.accessibilityLabel"] = std::string("settings_user");
    out.push_back(user);
    FormField location = makeField("location", FormFieldType::Text, "Location");
    location.placeholder = "Where you redeem";
    // Only a name here: it comes back through formControllerPerformAction together with the field,
    // and the screen decides what it means.
    location.action = "reloadForm";
    location.cellProperties["textField.accessibilityLabel"] = std::string("settings_location");
    location.cellProperties["textField.textColor"] = kDarkGray;
    out.push_back(location);
    out.push_back(makeField("notifications", FormFieldType::Switch, "Notifications"));
    FormField logout = makeField("logout", FormFieldType::Button, "Log out");
    logout.action = "logOutAction";
    logout.cellProperties["textLabel.textColor"] = kDarkGray;
    logout.cellProperties["textLabel.accessibilityLabel"] = std::string("settings_logout");
    out.push_back(logout);
    // The empty header, unlike a missing one, closes the Account section: about, taxes and help
    // become rows 0 to 2 of section 1.
    FormField about = makeField("about", FormFieldType::None, "About", "");
    // A factory rather than a screen: fields() may run many times, and a new ViewController is
    // made only when this is called.
    about.viewController = [] {
      auto screen = std::make_shared<ViewController>();
      screen->setTitle("About");
      return screen;
    };
    out.push_back(about);
    FormField taxes = makeField("taxes", FormFieldType::Option, "Taxes");
    // The model stores the index of the choice and not its text: choosing "Gross" stores 1.
    taxes.options = {"Net", "Gross"};
    out.push_back(taxes);
    FormField help = makeField("help", FormFieldType::Link, "Help");
    help.url = "https://help.example.com/merchants";
    out.push_back(help);
    FormField version = makeField("version", FormFieldType::LongText, std::nullopt, "About");
    version.cellStyle = TableViewCellStyle::Subtitle;
    out.push_back(version);
    // Comes last and without a header, so it joins the section that version opened. Setting
    // overrideServer is not enough to show it: the form has to be read again.
    if (overrideServer) out.push_back(makeField("ENV", FormFieldType::Label));
    return out;
  }
  // Gives the text of rows whose value is computed instead of stored under their key; nullopt
  // means there is no such text for the field.
  std::optional<std::string> fieldDescription(const std::string& key) override {
    if (key == "user") return "anna@example.com";
    // Dereferenced without a check, which relies on ENV being asked for only while fields() lists
    // it, that is, while overrideServer has a value.
    if (key == "ENV") return *overrideServer;
    return std::nullopt;
  }
  std::optional<std::string> overrideServer;
};

class SettingsScreen : public FormViewController {
 public:
  using FormViewController::FormViewController;
  // Records "action:key" before acting, so the entry is there even when the reload replaces the
  // rows. Names other than reloadForm are recorded and nothing more.
  void formControllerPerformAction(FormController&, const std::string& action, const FormField& field) override {
    actions.push_back(action + ":" + field.key);
    if (action == "reloadForm") reloadForm();
  }
  // Keeps the key of each reported change. Tests look for a key with Contains, which leaves open
  // how often one edit is reported.
  void formControllerDidChangeValue(FormController&, const FormField& field) override { changed.push_back(field.key); }
  std::vector<std::string> actions;
  std::vector<std::string> changed;
};

// Writes a picture for a person to look at, and only when the variable names a folder; unset and
// empty both mean no file is written.
void keepForLooking(const Image& image, const std::string& name) {
  const char* dir = std::getenv("MC_WIDGET_PNG_DIR");
  if (!dir || !*dir) return;
  std::filesystem::create_directories(dir);
  image.writePNG((std::filesystem::path(dir) / (name + ".png")).string());
}

// Gives every test its own form, screen, navigation controller and window, so values typed or
// options chosen in one do not reach the next.
class FormBuilderTest : public IdiomTest {
 protected:
  void SetUp() override {
    IdiomTest::SetUp();
    form = std::make_shared<SettingsForm>();
    form->setValueForKey("version", std::string("Version 4.12.0 (build 4120). Push token 8f2c1d0e9b7a6f5e4d3c2b1a0f9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b3a2f1e0d9c8b7a6f5e4d3c2b1a "
                                                "and a vendor identifier 6A1F0D2C-3B4E-4F5A-8B6C-7D8E9F0A1B2C, enough to wrap "
                                                "over more than one line of the row even on a tablet held sideways"));
    // The long version text is already in the form when the screen is made from it, so the row's
    // height can be measured without a reload.
    screen = std::make_shared<SettingsScreen>(form);
    nav = NavigationController::withRoot(screen);
    window = showWindow(nav);
  }
  // The row's cell, scrolled into view.
  std::shared_ptr<TableViewCell> cell(const std::string& key) {
    // Layout comes first so that the table has its rows in place before it is asked to scroll. The
    // scroll is not animated, so the clock need not move before the cell is fetched. A key that is
    // not listed has no path and skips the scroll.
    Interaction::layout();
    if (auto path = screen->formController()->indexPathForField(key)) {
      screen->tableView()->scrollToRow(*path, TableViewScrollPosition::None, false);
    }
    return screen->formController()->cellForField(key);
  }
  std::shared_ptr<SettingsForm> form;
  std::shared_ptr<SettingsScreen> screen;
  std::shared_ptr<NavigationController> nav;
  std::shared_ptr<Window> window;
};

TEST_P(FormBuilderTest, FieldsBecomeSectionsAndRowsWithTheirLooks) {
  auto controller = screen->formController();
  // Eight fields, three headers: user to logout make four rows, about to help three, and version
  // stands alone.
  ASSERT_EQ(controller->sections().size(), 3u);
  EXPECT_EQ(controller->sections()[0].header, "Account");
  EXPECT_FALSE(controller->sections()[1].header);  // an empty header: an untitled section
  EXPECT_EQ(controller->sections()[2].header, "About");
  EXPECT_EQ(screen->tableView()->numberOfRows(0), 4);
  EXPECT_EQ(controller->indexPathForField("help"), (IndexPath{1, 2}));

  auto user = cell("user");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->textLabel()->text(), "User");
  EXPECT_EQ(user->detailTextLabel()->text(), "anna@example.com");  // the model's description
  EXPECT_EQ(user->textLabel()->font(), Font::boldSystemFont(13));
  EXPECT_EQ(user->detailTextLabel()->accessibilityLabel(), "settings_user");
  EXPECT_EQ(cell("logout")->textLabel()->textColor(), kDarkGray);
  // The label was set on the text label through its path, so the search must find that very view
  // and not the cell around it.
  EXPECT_EQ(Interaction::find("settings_logout"), cell("logout")->textLabel());
  auto entry = controller->textFieldForField("location");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->placeholder(), "Where you redeem");
  EXPECT_EQ(entry->textColor(), kDarkGray);
  EXPECT_EQ(cell("about")->accessoryType(), TableViewCellAccessoryType::DisclosureIndicator);
  EXPECT_EQ(cell("notifications")->accessoryView(), controller->switchForField("notifications"));
  // A long text without a title shows its value over several lines.
  const double longRow = screen->tableView()->rectForRow(*controller->indexPathForField("version")).height();
  EXPECT_GT(longRow, FormController::kRowHeight);
  // Zero lines means no limit, which lets the row grow past kRowHeight.
  EXPECT_EQ(cell("version")->textLabel()->numberOfLines(), 0);

  Renderer::Report report;
  auto image = Renderer::render(*window, 2, &report);
  // Saved before the text checks, so the picture is there to look at when one of them fails.
  keepForLooking(*image, std::string("form-") + (GetParam() == UserInterfaceIdiom::Pad ? "tablet" : "phone"));
  ASSERT_TRUE(report.findText("anna@example.com"));
  EXPECT_TRUE(report.findText("Where you redeem"));  // the placeholder of the empty entry
}

TEST_P(FormBuilderTest, TypingSwitchingAndTappingWriteToTheModelAndRunActions) {
  auto entry = screen->formController()->textFieldForField("location");
  ASSERT_TRUE(Interaction::tap(entry));
  ASSERT_TRUE(Interaction::type("Dock 4"));
  EXPECT_EQ(form->valueForKey("location"), FormValue(std::string("Dock 4")));
  EXPECT_THAT(screen->changed, ::testing::Contains("location"));
  EXPECT_TRUE(screen->actions.empty());  // a text field's action runs when editing ends
  // Return ends the editing, which is what triggers the action; advance(0) then lets pending work
  // run without moving the clock.
  Interaction::pressReturn();
  advance(0);
  EXPECT_THAT(screen->actions, ::testing::ElementsAre("reloadForm:location"));
  // The field is fetched again because the reload may have replaced it; its text must now come
  // from the model.
  EXPECT_EQ(screen->formController()->textFieldForField("location")->text(), "Dock 4");  // read back

  ASSERT_TRUE(Interaction::tap(screen->formController()->switchForField("notifications")));
  EXPECT_EQ(form->valueForKey("notifications"), FormValue(true));
  EXPECT_TRUE(screen->formController()->switchForField("notifications")->isOn());

  ASSERT_TRUE(Interaction::tap(cell("logout")));
  EXPECT_EQ(screen->actions.back(), "logOutAction:logout");
  ASSERT_TRUE(Interaction::tap(cell("user")));  // a plain value row does nothing
  // Still the two entries from location and logout. The tap on user returns true because it
  // landed, not because it ran something.
  EXPECT_EQ(screen->actions.size(), 2u);
}

TEST_P(FormBuilderTest, RowsOpenSubScreensOptionListsAndLinks) {
  ASSERT_TRUE(Interaction::tap(cell("about")));
  // Lets the push animation finish before the top screen is read.
  advance(0.35);
  EXPECT_EQ(nav->topViewController()->title(), "About");
  nav->popViewController(false);

  ASSERT_TRUE(Interaction::tap(cell("taxes")));
  advance(0.35);
  auto list = std::dynamic_pointer_cast<FormOptionsViewController>(nav->topViewController());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->title(), "Taxes");
  // Nothing is stored under taxes yet, so no option is marked.
  EXPECT_FALSE(list->selectedIndex());
  Interaction::layout();
  // Row 1 is "Gross". The tap alone stores the index, reports the change and returns to the form:
  // the test pops nothing itself.
  list->tableView()->tapRow({0, 1});
  advance(0.35);
  EXPECT_EQ(nav->topViewController(), screen);
  EXPECT_EQ(form->valueForKey("taxes"), FormValue(1));
  EXPECT_EQ(cell("taxes")->detailTextLabel()->text(), "Gross");
  EXPECT_THAT(screen->changed, ::testing::Contains("taxes"));

  // The scheme has to be declared openable first, since an address whose scheme is not is refused
  // and not recorded.
  Application::shared().setCanOpenScheme("https", true);
  ASSERT_TRUE(Interaction::tap(cell("help")));
  EXPECT_THAT(Application::shared().openedURLs(), ::testing::ElementsAre("https://help.example.com/merchants"));
}

TEST_P(FormBuilderTest, ReloadingTheFormShowsFieldsTheModelNowLists) {
  EXPECT_FALSE(screen->formController()->indexPathForField("ENV"));
  form->overrideServer = "https://staging.example.com";
  // Changing the model does not touch the table; this call reads fields() again and adds the row.
  screen->reloadForm();
  ASSERT_TRUE(cell("ENV"));
  EXPECT_EQ(cell("ENV")->detailTextLabel()->text(), "https://staging.example.com");
  // Appearing again reads the model again too.
  form->overrideServer.reset();
  screen->viewWillAppear(false);
  EXPECT_FALSE(screen->formController()->indexPathForField("ENV"));
}

TEST_P(FormBuilderTest, AcknowledgementsListWorksAndOpenTheirLicences) {
  // The process id keeps test processes running side by side from sharing one file.
  const auto path = std::filesystem::temp_directory_path() / ("mc-ack-" + std::to_string(::getpid()) + ".plist");
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the controller reads it.
  std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>PreferenceSpecifiers</key><array>
  <dict><key>Title</key><string>Acknowledgements</string><key>FooterText</key><string>This application uses:</string></dict>
  <dict><key>Title</key><string>libcurl</string><key>FooterText</key><string>curl licence text</string></dict>
  <dict><key>Title</key><string>nlohmann-json</string><key>FooterText</key><string>MIT licence text</string></dict>
  <dict><key>Title</key><string></string><key>FooterText</key><string>Thanks.</string></dict>
</array></dict></plist>)";
  auto acks = std::make_shared<AcknowledgementsViewController>(path);
  // Removed straight after construction: what follows passes only if the constructor has read
  // everything it needs.
  std::filesystem::remove(path);
  // Of the four entries, the first gives the header text and the last, with its empty title, the
  // footer; the two between are the works listed.
  ASSERT_EQ(acks->acknowledgements().size(), 2u);
  EXPECT_EQ(acks->headerText(), "This application uses:");
  EXPECT_EQ(acks->footerText(), "Thanks.");
  nav->pushViewController(acks, false);
  Interaction::layout();
  EXPECT_EQ(acks->formController()->sections()[0].header, "This application uses:");
  // Keys count from 0, so acknowledgement.1 is the second work.
  auto row = acks->formController()->cellForField("acknowledgement.1");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->textLabel()->text(), "nlohmann-json");
  ASSERT_TRUE(Interaction::tap(row));
  advance(0.35);
  auto licence = std::dynamic_pointer_cast<FormViewController>(nav->topViewController());
  ASSERT_TRUE(licence);
  EXPECT_EQ(licence->title(), "nlohmann-json");
  Interaction::layout();
  // The licence screen is itself a form, with its text under the key "text".
  EXPECT_EQ(licence->formController()->cellForField("text")->textLabel()->text(), "MIT licence text");

  // A file that cannot be found gives an empty list, not an exception.
  auto missing = std::make_shared<AcknowledgementsViewController>("/no/such/file.plist");
  EXPECT_TRUE(missing->acknowledgements().empty());
}

// Runs each test above twice, once per idiom; GetParam tells which one is under way.
INSTANTIATE_TEST_SUITE_P(Idioms, FormBuilderTest,
                         ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad), idiomName);

}  // namespace
}  // namespace ui::testing
