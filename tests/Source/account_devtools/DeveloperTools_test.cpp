// The developer page and its tools: the server list (override set and cleared, only configured
// https servers), the page's values, the tweaks screen and lookups, and the module launcher.

#include "tests/Source/account/AccountFixture.h"

#include "Source/account/Developer/KVSettingsDeveloper.h"
#include "Source/account/Developer/KVTweaksViewController.h"
#include "Source/account/Developer/MTModuleSelectorPresenter.h"
#include "Source/account/Developer/MTServersPresenter.h"
#include "Source/account/Developer/MTServersViewController.h"
#include "Source/account/Developer/MTSettingsDeveloperViewController.h"
#include "Source/backend/model/KVManagedObject.h"
#include "Source/backend/model/KVServer.h"
#include "Source/shell/MTExperimentTweaks.h"
#include "Source/shell/MTTweaks.h"
#include "Source/shell/NSBundleRedemption.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "platform/foundation/Uuid.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableViewCell.h"

namespace account_test {
namespace {

// Adds three known servers to the configuration and offers helpers that open the developer pages
// and read their rows as text. The tests act through the pages and then look at the shared
// configuration, which is why the override is cleared after each test.
class DeveloperToolsTest : public AccountFixture {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    // Has to come before openDeveloperPage(), which creates the page by its class name through the
    // registry.
    MTSettingsDeveloperViewController::registerClass();
    // Each entry has a purpose: "Zeta" with its capital shows whether sorting ignores case,
    // "alpha" is the ordinary valid server, and "plain" is configured but not https, so it must be
    // refused.
    for (const auto& [id, url] : std::vector<std::pair<std::string, std::string>>{
             {"zeta", "https://Zeta.kolvane.example"}, {"alpha", "https://alpha.kolvane.example"},
             {"plain", "http://plain.kolvane.example"}}) {
      auto server = KVServer::fetchWithIdentifier(id);
      // A server already stored under the identifier is reused and gets the URL set again, so no
      // second record with the same identifier appears.
      if (!server) server = KVServer::insertInManagedObjectContext(*KVManagedObject::currentContext());
      server->setIdentifier(id);
      server->setUrl(url);
    }
  }
  void TearDown() override {
    // The override sits in the shared manager and would outlive the fixture, so it is cleared
    // before the base class tears down.
    KVConfigurationManager::sharedMananger().overrideWithServer(nullptr);
    AccountFixture::TearDown();
  }

  // The developer page, opened by the login screen's long press (as a developer build does).
  std::shared_ptr<MTSettingsDeveloperViewController> openDeveloperPage(Idiom idiom = Idiom::Phone) {
    chooseCountry("US");
    auto router = makeRouter(idiom);
    router->setupInitialApplicationEntryPoint();
    settle();
    auto from = ui::Interaction::topViewController();
    // What the registry returns is the navigation controller around the page. It is the one
    // presented and kept in wrapped_, while the caller gets the page at the top of its stack.
    auto wrapped = MTClassRegistry::instantiateViewControllerOfClass("MTSettingsDeveloperViewController");
    EXPECT_TRUE(wrapped);
    // Null is returned here, after the EXPECT, because ASSERT cannot be used in a function that
    // returns a value. Callers assert on the page.
    if (!from || !wrapped) return nullptr;
    wrapped_ = wrapped;
    from->present(wrapped, true);
    settle();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(wrapped);
    return navigation ? std::dynamic_pointer_cast<MTSettingsDeveloperViewController>(navigation->topViewController())
                      : nullptr;
  }
  // The developer pages' navigation stack, kept to look at after it has gone.
  std::shared_ptr<ui::ViewController> wrapped_;
  // A key without a row gives "<no row>", so a missing field cannot be mistaken for one that is
  // shown empty.
  static std::string shown(const ui::FormController& form, const std::string& key) {
    auto path = form.indexPathForField(key);
    const auto* field = path ? form.field(*path) : nullptr;
    return field ? form.displayText(*field) : "<no row>";
  }
  static std::string overrideId() {
    auto server = configuration()->overrideServer();
    return server && server->identifier() ? *server->identifier() : "<none>";
  }
  // Row texts of the server list, a "✓" after the checked one.
  static std::vector<std::string> rows(MTServersViewController& list) {
    ui::Interaction::layout();
    std::vector<std::string> out;
    auto table = list.tableView();
    for (int row = 0; row < table->numberOfRows(0); ++row) {
      auto cell = table->cellForRow(ui::IndexPath::forRow(row, 0));
      // Rows without a cell are left out, so an index in the result equals the table row only as
      // long as every earlier row has a cell. rowOf in the server list test uses the index in that
      // way.
      if (!cell) continue;
      out.push_back(cell->textLabel()->text() +
                    (cell->accessoryType() == ui::TableViewCellAccessoryType::Checkmark ? " ✓" : ""));
    }
    return out;
  }
  // Follows the page's "servers" row like a user would. The result is null when the tap did not
  // bring a server list to the top of the stack.
  std::shared_ptr<MTServersViewController> openServers(const std::shared_ptr<MTSettingsDeveloperViewController>& page) {
    ui::Interaction::layout();
    EXPECT_TRUE(ui::Interaction::tap(page->formController()->cellForField("servers")));
    settle();
    return std::dynamic_pointer_cast<MTServersViewController>(page->navigationController()->topViewController());
  }
};

TEST_F(DeveloperToolsTest, PageShowsToolsVersionDeviceTokenAndServer) {
  auto page = openDeveloperPage();
  ASSERT_TRUE(page) << "no developer page";
  EXPECT_EQ(page->title(), "Developer");
  auto form = page->formController();
  ASSERT_EQ(form->sections().size(), 2u);
  EXPECT_EQ(form->sections()[0].header.value_or(""), "Configuration");
  EXPECT_EQ(shown(*form, "version"), NSBundleRedemption::humanVersion());
  EXPECT_EQ(shown(*form, "vendorId"), foundation::Uuid::vendorIdentifier());
  // No push token, no override.
  KVBasicStore::setNilString(std::nullopt, kTokenStoreKey);
  // The stored values are changed without the page's knowledge, so the form is reloaded before its
  // rows are read. The same holds for the second set of values below.
  page->reloadForm();
  EXPECT_EQ(shown(*form, "pushToken"), "-");
  EXPECT_EQ(shown(*form, "forcedURL"), "Using country config");
  KVBasicStore::setNilString(std::string("a1b2c3"), kTokenStoreKey);
  // The forced URL row must now show the URL of the server taken from the configuration in place
  // of the text about the country.
  KVConfigurationManager::sharedMananger().overrideWithServer(KVServer::fetchWithIdentifier("alpha"));
  page->reloadForm();
  EXPECT_EQ(shown(*form, "pushToken"), "a1b2c3");
  EXPECT_EQ(shown(*form, "forcedURL"), "https://alpha.kolvane.example");

  // Done closes the page.
  auto done = page->navigationItem()->leftBarButtonItem();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->systemItem(), std::optional<ui::BarButtonSystemItem>(ui::BarButtonSystemItem::Done));
  ui::Interaction::tapBarButtonItem(done);
  settle();
  // wrapped_ keeps the stack alive after it closes, so it can still be asked; no presenting
  // controller means it is no longer on screen.
  EXPECT_FALSE(wrapped_->presentingViewController());
}

TEST_F(DeveloperToolsTest, ServerListSetsAndClearsTheOverrideAndClosesThePages) {
  auto page = openDeveloperPage();
  ASSERT_TRUE(page);
  auto list = openServers(page);
  ASSERT_TRUE(list) << "no server list";
  EXPECT_EQ(list->title(), "Servers");
  // Sorted by URL without regard to case; the plain-http server is not offered; nothing checked.
  auto shownRows = rows(*list);
  // At least two rows, from "alpha" and "zeta". The configuration may bring servers of its own, so
  // the checks below look at order, scheme and check marks rather than at an exact list.
  ASSERT_GE(shownRows.size(), 2u);
  EXPECT_TRUE(std::is_sorted(shownRows.begin(), shownRows.end(), [](std::string a, std::string b) {
    std::transform(a.begin(), a.end(), a.begin(), ::tolower);
    std::transform(b.begin(), b.end(), b.begin(), ::tolower);
    return a < b;
  }));
  for (const auto& row : shownRows) {
    EXPECT_EQ(row.rfind("https://", 0), 0u) << row;
    EXPECT_EQ(row.find("✓"), std::string::npos) << row;
  }
  // Looks the text up in freshly read rows and returns the number of rows when it is not there.
  // list is captured by reference, so the lambda also serves the second server list opened further
  // down.
  auto rowOf = [&](const std::string& url) {
    auto r = rows(*list);
    return static_cast<int>(std::find(r.begin(), r.end(), url) - r.begin());
  };
  // Choosing a server overrides and closes the developer pages at once.
  ASSERT_TRUE(ui::Interaction::tap(list->tableView()->cellForRow(ui::IndexPath::forRow(rowOf("https://Zeta.kolvane.example"), 0))));
  settle();
  EXPECT_EQ(overrideId(), "zeta");
  EXPECT_FALSE(wrapped_->presentingViewController());

  // Again: the override carries the check mark; choosing it clears the override.
  page = openDeveloperPage();
  ASSERT_TRUE(page);
  list = openServers(page);
  ASSERT_TRUE(list);
  // rows() adds the mark to the text, so searching for the URL with the mark finds the row only if
  // it is checked. When it is not, zeta equals the row count and the ASSERT stops the test before
  // a row past the end is tapped.
  const int zeta = rowOf("https://Zeta.kolvane.example ✓");
  ASSERT_LT(zeta, static_cast<int>(rows(*list).size())) << "no check mark";
  ASSERT_TRUE(ui::Interaction::tap(list->tableView()->cellForRow(ui::IndexPath::forRow(zeta, 0))));
  settle();
  EXPECT_EQ(overrideId(), "<none>");
}

TEST_F(DeveloperToolsTest, OverrideRefusesServersThatAreNotConfiguredHttps) {
  // Asks the interactor directly, since the list does not offer a refused server and so could not
  // show the refusal.
  auto presenter = MTServersPresenter::presenterWithConfiguredDependencies();
  auto interactor = presenter->interactor();
  // The two refusals fail for different reasons: "plain" is configured but uses http, and
  // "elsewhere" uses https but is not configured. Both conditions must hold, and a refusal leaves
  // the override unset.
  EXPECT_FALSE(interactor->overrideWithServer(MTServerDO::initServerWithIdentifier("plain", "http://plain.kolvane.example")));
  EXPECT_FALSE(interactor->overrideWithServer(MTServerDO::initServerWithIdentifier("elsewhere", "https://evil.example")));
  EXPECT_EQ(overrideId(), "<none>");
  EXPECT_TRUE(interactor->overrideWithServer(MTServerDO::initServerWithIdentifier("alpha", "")));
  EXPECT_EQ(overrideId(), "alpha");
  for (const char* url : {"https://a.example", "HTTPS://a.example"}) EXPECT_TRUE(MTServersInteractor::isHttpsURL(url));
  for (const char* url : {"http://a.example", "https://", "file:///etc/passwd", "javascript:x"}) {
    EXPECT_FALSE(MTServersInteractor::isHttpsURL(url)) << url;
  }
}

TEST_F(DeveloperToolsTest, TweaksAnswerOffAndTheScreenClosesOnDone) {
  // Known and unknown names get the same answer from both lookups, so code that asks for a tweak
  // takes its off branch.
  for (const char* name : {"cap-from-deal", "mx-app-example", "anything-else", ""}) {
    EXPECT_FALSE(MTTweaks::isTweakEnabled(name)) << name;
    EXPECT_FALSE(MTExperimentTweaks::isTweakEnabledForExperiment(name)) << name;
  }
  auto page = openDeveloperPage();
  ASSERT_TRUE(page);
  ui::Interaction::layout();
  ASSERT_TRUE(ui::Interaction::tap(page->formController()->cellForField("tweaks")));
  settle();
  auto tweaks = std::dynamic_pointer_cast<KVTweaksViewController>(page->navigationController()->topViewController());
  ASSERT_TRUE(tweaks) << "no tweaks screen";
  // The tweaks controller on the developer stack does not show the list itself: it presents a
  // second navigation controller, and the list is at the top of that one.
  auto shownList = std::dynamic_pointer_cast<ui::NavigationController>(tweaks->presentedViewController());
  ASSERT_TRUE(shownList) << "the tweak screen was not presented";
  EXPECT_EQ(shownList->modalPresentationStyle(), ui::ModalPresentationStyle::CurrentContext);
  auto list = std::dynamic_pointer_cast<MTTweakListViewController>(shownList->topViewController());
  ASSERT_TRUE(list);
  EXPECT_EQ(shown(*list->formController(), "cap-from-deal"), "Off");
  EXPECT_EQ(shown(*list->formController(), "mx-app-example"), "Off");
  // One tap has to undo both layers: the presented list goes, done() is set, and the developer
  // stack beneath closes too.
  ui::Interaction::tapBarButtonItem(list->navigationItem()->rightBarButtonItem());
  settle();
  EXPECT_TRUE(tweaks->done());
  EXPECT_FALSE(tweaks->presentedViewController());
  EXPECT_FALSE(wrapped_->presentingViewController()) << "the developer pages closed";
}

TEST_F(DeveloperToolsTest, LauncherListsStandaloneModulesWithTitles) {
  // A leading "MT" and a trailing "Presenter" are dropped, then a space goes before every capital:
  // "MTDashboardPresenter" becomes "Dashboard", then " Dashboard". The last entry has both parts
  // in the wrong place, so nothing is dropped and even "MT" is split into "M T".
  const std::vector<std::pair<std::string, std::string>> titles = {
      {"MTCountrySelectorPresenter", " Country Selector"},
      {"MTDashboardPresenter", " Dashboard"},
      {"FeedbackListPresenter", " Feedback List"},
      {"PresenterMTThing", " Presenter M T Thing"},
  };
  for (const auto& [name, title] : titles) EXPECT_EQ(MTModuleDO::titleForClassName(name), title) << name;

  // The storyboard is looked up by name on the next statement, so it must be registered first.
  MTModuleSelectorPresenter::registerStoryboard();
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(
      ui::Storyboard::named("MTModuleSelector")->instantiateInitialViewController());
  ASSERT_TRUE(navigation);
  chooseCountry("US");
  // The router is made only to have a window with a top controller on which the launcher can be
  // presented.
  makeRouter(Idiom::Phone);
  ui::Interaction::topViewController()->present(navigation, false);
  settle();
  auto launcher = std::dynamic_pointer_cast<MTModuleSelectorViewController>(navigation->topViewController());
  ASSERT_TRUE(launcher);
  const auto& modules = launcher->presenterClasses();
  ASSERT_FALSE(modules.empty());
  EXPECT_TRUE(std::is_sorted(modules.begin(), modules.end(),
                             [](const auto& a, const auto& b) { return a.presenterClass < b.presenterClass; }));
  // The leading space is part of every title, as the title rule puts one before the first capital
  // too.
  for (const auto& module : modules) EXPECT_EQ(module.title.front(), ' ') << module.presenterClass;
  auto dashboard = std::find_if(modules.begin(), modules.end(),
                                [](const auto& m) { return m.presenterClass == "MTDashboardPresenter"; });
  ASSERT_NE(dashboard, modules.end());
  ui::Interaction::layout();
  // The table shows the modules in the order of presenterClasses(), so the distance from the start
  // is the row to tap.
  const int row = static_cast<int>(dashboard - modules.begin());
  ASSERT_TRUE(ui::Interaction::tap(launcher->tableView()->cellForRow(ui::IndexPath::forRow(row, 0))));
  settle();
  EXPECT_EQ(nameOf(navigation->topViewController()), "MTDashboardViewController");
}

// Renders for a look (not compared): MC_ACCOUNT_PNG_DIR=/tmp/account writes them there.
TEST_F(DeveloperToolsTest, RendersOfTheDeveloperPages) {
  // Without the variable nothing is written, but every page is still opened and has to render.
  const char* dir = std::getenv("MC_ACCOUNT_PNG_DIR");
  KVBasicStore::setNilString(std::string("f3a9c0d2e1b4a5968778695a4b3c2d1e0f"), kTokenStoreKey);
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    const std::string name = idiom == Idiom::Pad ? "tablet" : "phone";
    auto page = openDeveloperPage(idiom);
    ASSERT_TRUE(page);
    // Defined inside the loop because it uses the idiom's name: on the phone the suffix "-servers"
    // gives "phone-developer-servers.png", and the empty suffix names the page itself.
    auto write = [&](const std::string& suffix) {
      ui::Interaction::layout();
      auto image = ui::Renderer::render(*window_, 1);
      ASSERT_TRUE(image);
      if (dir) image->writePNG(std::string(dir) + "/" + name + "-developer" + suffix + ".png");
    };
    write("");
    auto list = openServers(page);
    ASSERT_TRUE(list);
    write("-servers");
    // Drops the window and then the router, so the tablet round opens its page from a new router
    // instead of on top of the phone's.
    window_.reset();
    router_.reset();
  }
}

}  // namespace
}  // namespace account_test
