// The help pop-over's rows, the FAQ address per country, and the in-app browser against the
// sandbox's FAQ pages: toolbar states, title, followed links, links that leave, failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Source/account/Help/KVFAQWebViewControllerBuilder.h"
#include "Source/account/Help/MTConfigActionCell.h"
#include "Source/account/Help/MTConfigActionsViewController.h"
#include "Source/account/Support/KVSupportMailComposeViewController.h"
#include "Source/account/Support/MTSupportFormPresenter.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/uikit/KVWebViewController.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/net/DataTask.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/Renderer.h"
#include "tests/Source/shell/router/RouterFixture.h"

namespace {

using router_test::RouterFixture;
using Idiom = ui::UserInterfaceIdiom;

std::string hostOf(const std::string& base) {
  auto url = foundation::Url::parse(base);
  return url ? url->host() + (url->port() ? ":" + std::to_string(*url->port()) : "") : std::string();
}

// Runs the help pop-over and the screens behind it against the sandbox server, with a real router.
// SetUp registers the screens the router has to find, and each test then picks an idiom with
// loggedInRouter(), a country with setCountry() and opens the pop-over with openHelp(). What the
// app reported is read back from the recorded calls.
class HelpTest : public RouterFixture {
 public:
  void SetUp() override {
    RouterFixture::SetUp();
    MTConfigActionsViewController::registerStoryboard();
    KVFAQWebViewPresenter::registerModule();
    MTSupportFormPresenter::registerModule();
    // Sends the FAQ address to the sandbox, so that opening the FAQ makes requests the tests can
    // count and script.
    KVFAQWebViewControllerBuilder::setWebHost(hostOf(baseURL()));
    // The support form can go on to the mail composer only where mail can be sent, so this is
    // fixed to true whatever machine the tests run on.
    services::MailComposer::shared().setCanSendMailOverride(true);
  }
  void TearDown() override {
    // The web host, the mail composer and the shared router are process-wide. They are cleared
    // here, before the base fixture goes down, so that no later test meets this one's settings or
    // router.
    KVFAQWebViewControllerBuilder::setWebHost(std::nullopt);
    services::MailComposer::shared().reset();
    MTFeatureRouterProtocol::setShared(nullptr);
    RouterFixture::TearDown();
  }

  // The country lives in the shared configuration, from which both the FAQ address and the support
  // mail's recipient are derived, so it has to be set before either screen is opened.
  static void setCountry(const std::string& identifier) {
    KVConfigurationManager::sharedMananger().configuration()->setAppCountry(KVCountry::fetchWithIdentifier(identifier));
  }

  // Anchors the pop-over to a view made just for this call, since most tests care about the rows
  // and not about the position. The result is null when no pop-over came up or it holds another
  // controller, so callers assert on it before use.
  std::shared_ptr<MTConfigActionsViewController> openHelp() {
    router_->presentSupportViewControllerPopoverPointingAtCustomView(std::make_shared<ui::View>(ui::Rect(900, 10, 44, 44)));
    settle();
    auto popover = router_->popoverPresentationController();
    if (!popover) return nullptr;
    return std::dynamic_pointer_cast<MTConfigActionsViewController>(popover->presentedViewController());
  }

  // Waits for the page loads in flight to finish, then lets the screen settle.
  bool waitForPage(const std::shared_ptr<KVWebViewController>& browser) {
    // The result tells whether loading ended in time, not whether it succeeded: a page that failed
    // has also stopped loading. The screen is settled in both cases.
    const bool done = waitFor([&] { return !browser->customView()->isLoading(); });
    settle();
    return done;
  }

  std::shared_ptr<ui::Image> render(const std::string& name, double scale = 1) {
    auto image = ui::Renderer::render(*window_, scale);
    // Pictures are written only when the environment names a directory. The image is returned
    // either way, so checks on its pixels don't depend on that setting.
    if (const char* dir = std::getenv("MC_ACCOUNT_PNG_DIR"); dir && image) image->writePNG(std::string(dir) + "/" + name + ".png");
    return image;
  }

  // The log also holds calls of other kinds, so only entries that begin with "GA:" are taken, in
  // the order they were made. Tests that want the events of one step clear the log just before it.
  std::vector<std::string> gaEvents() const {
    std::vector<std::string> out;
    for (const auto& c : *calls_) {
      if (c.rfind("GA:", 0) == 0) out.push_back(c);
    }
    return out;
  }
};

TEST_F(HelpTest, TheActionsAreFaqSupportAndTheTourInThisOrder) {
  const auto items = MTConfigActionsViewController::allSupportActions();
  // Fatal, because the loop below indexes the expected list, which has three entries, by the
  // position of the item.
  ASSERT_EQ(items.size(), 3u);
  const std::vector<std::pair<std::string, unsigned>> expected{
      {"settings_faq", 0}, {"settings_settings_support_email", 1}, {"setup_setup_get_started", 2}};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i]->title(), expected[i].first);
    EXPECT_EQ(items[i]->action(), expected[i].second);
  }
}

TEST_F(HelpTest, TheFaqAddressCarriesTheCountrysLanguageAndBackEnd) {
  struct Case {
    std::string country;
    std::string query;
  } cases[] = {{"US", "?locale=en&us=true"}, {"DE", "?locale=de&us=false"}};
  // Drops the sandbox host that SetUp put in, so that the address is built on the default host.
  KVFAQWebViewControllerBuilder::setWebHost(std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.country);
    setCountry(c.country);
    EXPECT_EQ(KVFAQWebViewControllerBuilder::FAQURL(), "https://merchant.example.invalid/mobile_faq" + c.query);
  }
}

// The height is derived from the number of rows, so adding an action also changes the expected
// size here. The rows are reached through the collection view, which needs a layout pass before it
// has cells to give.
TEST_F(HelpTest, ThePopoverIsAsWideAndAsTallAsItsThreeRowsWithDividersBelowTheFirst) {
  loggedInRouter(Idiom::Pad);
  auto help = openHelp();
  ASSERT_TRUE(help);
  EXPECT_EQ(help->preferredContentSize().width, 250);
  EXPECT_EQ(help->preferredContentSize().height, 3 * MTConfigActionsViewController::kRowHeight);
  ui::Interaction::layout();
  std::vector<std::string> titles;
  for (int row = 0; row < 3; ++row) {
    auto cell = std::dynamic_pointer_cast<MTConfigActionCell>(help->collectionView()->cellForItem(ui::IndexPath::forItem(row, 0)));
    ASSERT_TRUE(cell) << row;
    titles.push_back(cell->title());
    // The title is in the cell's tree, so it is drawn.
    EXPECT_EQ(cell->titleLabel()->superview(), cell->contentView());
    EXPECT_EQ(cell->contentView()->superview(), cell);
    EXPECT_EQ(cell->firstCell(), row == 0);
    const auto line = cell->dividerLine()->backgroundColor();
    ASSERT_TRUE(line);
    // The first row keeps its divider view and only makes it clear, so the height check below
    // holds for all three rows and their layout stays the same.
    EXPECT_EQ(*line, row == 0 ? ui::Color::clear() : UIColorMerchant::MTLightGrayColor()) << row;
    EXPECT_GT(cell->dividerLine()->frame().size.height, 0);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"FAQ", "Contact support", "Getting started"}));
  render("help_actions_tablet");
}

// The help button's pop-over points at the button with its arrow, which shows also where it
// lies over the white navigation bar: the arrow's sides are outlined.
TEST_F(HelpTest, TheHelpButtonsPopoverPointsAtItWithAVisibleArrow) {
  // Taps the real help button instead of using openHelp(), because the arrow has to be measured
  // against the place where that button lies.
  loggedInRouter(Idiom::Pad);
  auto button = ui::Interaction::find("ic_help_image");
  ASSERT_TRUE(button);
  ASSERT_TRUE(ui::Interaction::tap(button));
  settle();
  auto popover = router_->popoverPresentationController();
  ASSERT_TRUE(popover);
  auto panel = popover->presentedView();
  ASSERT_TRUE(panel);
  ui::Interaction::layout();
  // Converting to a null view gives window coordinates. The rendered image shows the window, so
  // these rectangles and the pixels read below share one origin.
  const ui::Rect content = panel->convertRectTo(panel->bounds(), nullptr);
  const ui::Rect anchor = button->convertRectTo(button->bounds(), nullptr);
  ASSERT_GT(content.minY(), anchor.maxY()) << "below the button";
  // At two pixels to the point, the half-point steps of the scans below visit each pixel column
  // once.
  constexpr double kScale = 2;
  const auto image = render("help_popover_arrow", kScale);
  ASSERT_TRUE(image);
  // Takes a position in points and gives the mean of the three colour channels, from 0 for black
  // to 1 for white. A point at x 10.5 is read from pixel column 21.
  auto shade = [&](double x, double y) {
    const ui::Color c = image->pixelAt(static_cast<int>(x * kScale), static_cast<int>(y * kScale));
    return (c.red + c.green + c.blue) / 3;
  };
  // Halfway up the arrow: its inside is the panel's white; each side is a line darker than what
  // lies either side of it (so it shows on a white bar too).
  const double y = content.minY() - ui::PopoverPresentationController::kArrowHeight / 2;
  // Negative means that no white has been met yet. Afterwards the two hold the first and last
  // position of the white run that is taken for the arrow's inside.
  double insideFrom = -1, insideTo = -1;
  // Walks from the panel's left edge to its right edge and stops at the first darker pixel after
  // the white run, so that a second white area further right can't widen the result.
  for (double x = content.minX(); x <= content.maxX(); x += 0.5) {
    if (shade(x, y) > 0.995) {
      if (insideFrom < 0) insideFrom = x;
      insideTo = x;
    } else if (insideFrom >= 0) {
      break;
    }
  }
  ASSERT_GE(insideFrom, 0) << "no arrow halfway up";
  // Also protects the scan itself: if the background at this height were white, the run would
  // start at the panel's edge and be far wider than an arrow.
  EXPECT_LT(insideTo - insideFrom, 20) << "one arrow's width";
  EXPECT_NEAR((insideFrom + insideTo) / 2, anchor.midX(), 20) << "under the button";
  // The line may be thin and softened by antialiasing, so the darkest sample in a short stretch is
  // used instead of one fixed pixel.
  auto darkest = [&](double from, double to) {
    double found = 1;
    for (double x = from; x <= to; x += 0.5) found = std::min(found, shade(x, y));
    return found;
  };
  // Samples 2, 1.5, 1 and 0.5 points outside the white run and compares the darkest with the
  // background 3 points out. The margin of 0.02 keeps rounding differences from passing as a line.
  EXPECT_LT(darkest(insideFrom - 2, insideFrom - 0.5), shade(insideFrom - 3, y) - 0.02) << "the left side's line";
  EXPECT_LT(darkest(insideTo + 0.5, insideTo + 2), shade(insideTo + 3, y) - 0.02) << "the right side's line";
}

TEST_F(HelpTest, TheFaqRowOpensTheBrowserOnTheCountrysFaqPage) {
  loggedInRouter(Idiom::Pad);
  setCountry("US");
  auto help = openHelp();
  ASSERT_TRUE(help);
  // Forgets what logging in and opening the pop-over recorded, so that the events checked at the
  // end come from the tap alone.
  calls_->clear();
  ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("config_action_0")));
  settle();
  // The pop-over has to be gone by now, as the browser is presented by the root controller.
  EXPECT_FALSE(router_->popoverPresentationController());
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(router_->mtRootViewController()->presentedViewController());
  ASSERT_TRUE(nav);
  auto browser = std::dynamic_pointer_cast<KVWebViewController>(nav->viewControllers().front());
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->analyticsCategory(), "FAQ");
  ASSERT_TRUE(waitForPage(browser));
  // One request, not two: opening the screen must not load the page a second time. Its query
  // values show that the country reached the server and not only the address string.
  const auto asked = sandbox().requests("GET", "mobile_faq");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front().queryValue("locale"), "en");
  EXPECT_EQ(asked.front().queryValue("us"), "true");
  EXPECT_EQ(browser->navigationItem()->title(), "Merchant FAQ");  // the page's title, not the script's
  EXPECT_EQ(gaEvents(), (std::vector<std::string>{"GA:FAQ/OPENED_FROM_MENU"}));
  EXPECT_FALSE(nav->isToolbarHidden());
  render("faq_tablet");
}

TEST_F(HelpTest, TheSupportAndTourRowsAskTheRouterForTheirScreens) {
  // The tour's screen is not among the modules SetUp registers, so the router needs this entry to
  // have something to present for the third row.
  registerModule("MTOnboardingPresenter", "MTOnboardingViewController");
  loggedInRouter(Idiom::Pad);
  setCountry("US");
  auto help = openHelp();
  ASSERT_TRUE(help);
  ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("config_action_1")));
  settle();
  EXPECT_FALSE(router_->popoverPresentationController());
  // The tablet's form is a pop-up child of the root.
  const auto children = router_->mtRootViewController()->childViewControllers();
  EXPECT_TRUE(std::any_of(children.begin(), children.end(), [](const auto& c) { return c->className() == "MTSupportFormViewController"; }));
  ASSERT_TRUE(ui::Interaction::find("write_message_text"));

  // Choosing a row closes the pop-over, so it has to be opened again before the next row can be
  // tapped.
  help = openHelp();
  ASSERT_TRUE(help);
  ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("config_action_2")));
  settle();
  // Unlike the support form, which became a child of the root, the tour is presented over it
  // inside a navigation controller.
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(router_->mtRootViewController()->presentedViewController());
  ASSERT_TRUE(nav);
  EXPECT_EQ(nameOf(nav->viewControllers().front()), "MTOnboardingViewController");
}

// Follows the way from the menu through the form to the mail composer. Merchant name and number
// come from the logged-in user, the recipient from the country, so both have to be in place before
// the form is opened.
TEST_F(HelpTest, TheMenusContactSupportOpensThePhoneFormAboutTheLoggedInMerchant) {
  loggedInRouter(Idiom::Phone);
  setCountry("US");
  router_->presentContactSupportViewControllerAnimated(true);
  settle();
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(router_->mtRootViewController()->presentedViewController());
  ASSERT_TRUE(nav);
  EXPECT_EQ(nameOf(nav->viewControllers().front()), "KVSupportFormViewController");
  // No field is named, so the text goes to whichever one has the focus; the form has to give it to
  // the message by itself.
  ASSERT_TRUE(ui::Interaction::type("Where is my payment?"));
  ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("support_send")));
  settle();
  auto composer = std::dynamic_pointer_cast<KVSupportMailComposeViewController>(nav->presentedViewController());
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->message().to, "merchant-support-us@example.invalid");
  EXPECT_EQ(composer->message().subject, "Support request from the merchant app (Blue Door Bakery/10001)");
  // The newlines on both sides make sure that the merchant has a line of its own in the body.
  EXPECT_NE(composer->message().body.find("\nMerchant: Blue Door Bakery/10001\n"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // user's own words come first and the added details after them.
  EXPECT_EQ(composer->message().body.rfind("Where is my payment?", 0), 0u);
  // The device lines name the machine and system only: no token of the logged-in user.
  for (const auto& token : sandbox().issuedTokens()) EXPECT_EQ(composer->message().body.find(token), std::string::npos);
}

// Adds a browser that fills a window of its own, without the router's screens around it. Tests
// call open(), wait with waitForPage() and then compare toolbarState(), the document and the
// recorded events. The inherited render() draws the same window, because open() replaces window_.
class BrowserTest : public HelpTest {
 public:
  // The browser on a sandbox page, in a navigation controller as the window's root.
  std::shared_ptr<KVWebViewController> open(const std::string& url, std::optional<std::string> category = "FAQ") {
    browser_ = KVWebViewController::initWithURL(url);
    // Set before the window appears, because showing the screen starts the first load and a
    // failure of that load is already reported under the category.
    browser_->setAnalyticsCategory(category);
    nav_ = ui::NavigationController::withRoot(browser_);
    window_ = ui::Window::create();
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    // Not settled: the page may still be on its way.
    return browser_;
  }

  // The same query the FAQ builder makes for the US, written out here so that these tests don't
  // depend on the configured country.
  std::string faq() const { return baseURL() + "mobile_faq?locale=en&us=true"; }

  // Which middle item the toolbar shows, and whether back and next are enabled.
  std::string toolbarState() const {
    const auto& items = browser_->toolbarItems();
    // The other items are read by position, so a toolbar of another length is reported as a count
    // instead of being indexed out of range.
    if (items.size() != 9) return "items:" + std::to_string(items.size());
    // The sixth item is either stop or reload, depending on whether a page is loading. With spaces
    // in between, back, next and open keep the places 1, 3 and 7. A first load reads "-back -next
    // stop" and, once done, "-back -next reload".
    std::string middle = items[5] == browser_->stopBarButtonItem() ? "stop" : items[5] == browser_->refreshBarButtonItem() ? "reload" : "?";
    return std::string(browser_->backBarButtonItem()->isEnabled() ? "back " : "-back ") +
           (browser_->nextBarButtonItem()->isEnabled() ? "next " : "-next ") + middle;
  }

  std::shared_ptr<KVWebViewController> browser_;
  std::shared_ptr<ui::NavigationController> nav_;
};

TEST_F(BrowserTest, TheToolbarFollowsLoadingBackAndForward) {
  open(faq());
  // Checked without waiting, while the first page is still on its way; settling first would let
  // the load finish and the stop button disappear.
  EXPECT_EQ(toolbarState(), "-back -next stop");
  EXPECT_TRUE(ui::Application::shared().isNetworkActivityIndicatorVisible());
  ASSERT_TRUE(waitForPage(browser_));
  EXPECT_EQ(toolbarState(), "-back -next reload");
  EXPECT_FALSE(ui::Application::shared().isNetworkActivityIndicatorVisible());
  const auto& items = browser_->toolbarItems();
  EXPECT_TRUE(items[0]->isSpace());
  EXPECT_EQ(items[1], browser_->backBarButtonItem());
  EXPECT_EQ(items[3], browser_->nextBarButtonItem());
  EXPECT_EQ(items[7], browser_->openBarButtonItem());
  EXPECT_EQ(browser_->backBarButtonItem()->width(), 18);

  // A topic, then back and forward again.
  ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("web_link_1")));
  // Back is still disabled although a link was followed: the first page becomes history only when
  // the new one has arrived.
  EXPECT_EQ(toolbarState(), "-back -next stop");
  ASSERT_TRUE(waitForPage(browser_));
  EXPECT_EQ(toolbarState(), "back -next reload");
  EXPECT_EQ(browser_->customView()->documentTitle(), "Payments");
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(browser_->backBarButtonItem()));
  ASSERT_TRUE(waitForPage(browser_));
  EXPECT_EQ(toolbarState(), "-back next reload");
  EXPECT_EQ(browser_->customView()->documentTitle(), "Merchant FAQ");
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(browser_->nextBarButtonItem()));
  ASSERT_TRUE(waitForPage(browser_));
  EXPECT_EQ(toolbarState(), "back -next reload");
  // Once for the tap and once for going forward, so moving through the history asks the server
  // again instead of showing a kept copy. It is counted here because the reload below would add to
  // it.
  EXPECT_EQ(sandbox().requests("GET", "mobile_faq/payments").size(), 2u);

  // Reload asks again; stop puts reload back at once.
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(browser_->refreshBarButtonItem()));
  EXPECT_EQ(toolbarState(), "back -next stop");
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(browser_->stopBarButtonItem()));
  EXPECT_EQ(toolbarState(), "back -next reload");
  EXPECT_FALSE(ui::Application::shared().isNetworkActivityIndicatorVisible());
  // Lets the stopped request come to its end before looking, so that a late answer or a
  // cancellation error would have had its chance to replace the page.
  waitFor([] { return net::DataTask::runningTaskCount() == 0; });
  settle();
  EXPECT_EQ(browser_->customView()->documentTitle(), "Payments");
}

// The window is put together here and not by open(), because the owner's title has to be set
// between making the browser and showing it. A preset of "Help" must outlast the load, which
// otherwise brings "Merchant FAQ".
TEST_F(BrowserTest, TheTitleIsThePagesUnlessTheOwnerSetOne) {
  struct Case {
    std::string preset;
    std::string expected;
  } cases[] = {{"", "Merchant FAQ"}, {"Help", "Help"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    browser_ = KVWebViewController::initWithURL(faq());
    if (!c.preset.empty()) browser_->navigationItem()->setTitle(c.preset);
    nav_ = ui::NavigationController::withRoot(browser_);
    window_ = ui::Window::create();
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    ASSERT_TRUE(waitForPage(browser_));
    EXPECT_EQ(browser_->navigationItem()->title(), c.expected);
  }
}

TEST_F(BrowserTest, OnlyOtherAddressesCountAsFollowedLinksAndOnlyWithACategory) {
  for (const auto& category : {std::optional<std::string>("FAQ"), std::optional<std::string>()}) {
    SCOPED_TRACE(category.value_or("<none>"));
    calls_->clear();
    // Both rounds hand the same topic to the desktop. Without this reset the second round would
    // find the address of the first in the list as well.
    ui::Application::shared().reset();
    open(faq(), category);
    ASSERT_TRUE(waitForPage(browser_));
    ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("web_link_0")));  // bookings
    ASSERT_TRUE(waitForPage(browser_));
    ASSERT_TRUE(ui::Interaction::tapBarButtonItem(browser_->openBarButtonItem()));
    // The topic's address carries the language and back end along, as the page's links do, so it
    // is compared with its query.
    const std::string topic = baseURL() + "mobile_faq/bookings?locale=en&us=true";
    if (category) {
      // Loading the FAQ page itself leaves no event, since its address is the one the browser was
      // opened with. The topic is counted once as a followed link and once when it is shown in the
      // desktop's browser.
      EXPECT_EQ(gaEvents(), (std::vector<std::string>{"GA:FAQ/SUBLINK_CLICKED/" + topic, "GA:FAQ/SHOW_IN_BROWSER/" + topic}));
    } else {
      EXPECT_TRUE(gaEvents().empty());
    }
    // Checked in both rounds: leaving out the category silences the reporting, not the button.
    EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string>{topic});
  }
}

// Three ways out of the FAQ are tried on one page: another host, a script address and the right
// host over plain http. Only the first is handed to the desktop, and none of them may reach the
// sandbox or replace the page shown.
TEST_F(BrowserTest, ALinkToAnotherHostGoesToTheDesktopAndOtherSchemesNowhere) {
  open(faq());
  ASSERT_TRUE(waitForPage(browser_));
  const auto& blocks = browser_->customView()->blocks();
  std::vector<std::string> links;
  for (const auto& b : blocks) {
    if (b.kind == ui::WebView::Block::Kind::Link) links.push_back(b.href);
  }
  // The script link is shown as its text, not as a link.
  ASSERT_EQ(links.size(), 4u);
  EXPECT_EQ(links[3], "https://www.example.org/merchant-terms");
  EXPECT_EQ(blocks.back(), (ui::WebView::Block{ui::WebView::Block::Kind::Text, "Not a page", ""}));
  // Taken after the page has loaded, so that an unchanged count at the end proves that none of the
  // three attempts was sent to the server.
  const auto before = sandbox().requestCount();
  ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("web_link_3")));
  browser_->customView()->loadRequest(net::Request("javascript:alert(1)"));
  // The host is the allowed one and only the scheme differs, which shows that a matching host
  // alone is not enough to load inside.
  browser_->customView()->loadRequest(net::Request("http://" + hostOf(baseURL()) + "/mobile_faq"));
  settle();
  EXPECT_FALSE(browser_->customView()->isLoading());
  EXPECT_EQ(sandbox().requestCount(), before);
  EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string>{"https://www.example.org/merchant-terms"});
  EXPECT_EQ(browser_->customView()->documentTitle(), "Merchant FAQ");
  // The events are recorded before it is decided where an address goes, so the two that went
  // nowhere are listed as well, in the order they were tried.
  EXPECT_EQ(gaEvents(), (std::vector<std::string>{"GA:FAQ/SUBLINK_CLICKED/https://www.example.org/merchant-terms",
                                                  "GA:FAQ/SUBLINK_CLICKED/javascript:alert(1)",
                                                  "GA:FAQ/SUBLINK_CLICKED/http://" + hostOf(baseURL()) + "/mobile_faq"}));
}

// An answer with an error status and a connection that breaks have to look the same to the user.
// Each round clears the log and opens a new browser, so one failed load gives one event even when
// the client tried the request several times.
TEST_F(BrowserTest, AFailedLoadSaysSoReportsTheAddressAndKeepsReloadReady) {
  struct Case {
    const char* name;
    sandbox::Fault fault;
  } cases[] = {{"server error", sandbox::Fault::withStatus(503, "<html><body>busy</body></html>")},
               {"dropped", sandbox::Fault::drop()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls_->clear();
    // A dropped connection is tried again by the client, on every kept-alive connection the
    // earlier requests of the process left and then on a new one: the fault stays until cleared.
    sandbox().script("GET", "mobile_faq", c.fault, 64);
    open(faq());
    ASSERT_TRUE(waitForPage(browser_));
    EXPECT_EQ(toolbarState(), "-back -next reload");
    EXPECT_FALSE(ui::Application::shared().isNetworkActivityIndicatorVisible());
    const auto& blocks = browser_->customView()->blocks();
    ASSERT_EQ(blocks.size(), 1u);
    // The text is the browser's own; the body sent with the 503, "busy", must not be shown as if
    // it were the page.
    EXPECT_EQ(blocks.front().text, "This page could not be loaded. Check your connection and try again.");
    EXPECT_EQ(gaEvents(), (std::vector<std::string>{"GA:FAQ/LOAD_ERROR/" + faq()}));
    if (std::string(c.name) == "server error") render("browser_failed_phone");
    // Reload gets the page once the fault has passed.
    sandbox().clearFaults();
    // No page has loaded yet, so reload has to go back to the address the browser was opened with
    // and not to a current document.
    ASSERT_TRUE(ui::Interaction::tapBarButtonItem(browser_->refreshBarButtonItem()));
    ASSERT_TRUE(waitForPage(browser_));
    EXPECT_EQ(browser_->customView()->documentTitle(), "Merchant FAQ");
  }
}

// The browser is presented over a plain root here, because open() makes it the window's root,
// where closing would have nothing to return to.
TEST_F(BrowserTest, CloseDismissesAndOpenWithoutAnAddressDoesNothing) {
  auto root = std::make_shared<ui::ViewController>();
  window_ = ui::Window::create();
  window_->setRootViewController(root);
  window_->makeKeyAndVisible();
  browser_ = KVWebViewController::initWithURL(faq());
  nav_ = ui::NavigationController::withRoot(browser_);
  root->present(nav_, false);
  ASSERT_TRUE(waitForPage(browser_));
  auto close = browser_->navigationItem()->leftBarButtonItem();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->title(), "Close");
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(close));
  settle();
  EXPECT_FALSE(root->presentedViewController());

  auto empty = KVWebViewController::initWithURL("");
  // Called directly, as this browser is never put into a window and so has no toolbar to tap. The
  // list of opened addresses has to stay empty.
  empty->didTapOpen();
  EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
}

TEST_F(BrowserTest, ThePhoneShowsThePageWithItsToolbar) {
  // Set before the browser is made, so that the screen and its toolbar are built for the phone.
  ui::Application::shared().setIdiom(Idiom::Phone);
  open(faq());
  ASSERT_TRUE(waitForPage(browser_));
  ui::Renderer::Report report;
  auto image = ui::Renderer::render(*window_, 1, &report);
  ASSERT_TRUE(image);
  if (const char* dir = std::getenv("MC_ACCOUNT_PNG_DIR")) image->writePNG(std::string(dir) + "/faq_phone.png");
  EXPECT_FALSE(nav_->isToolbarHidden());
}

// One small page holds the awkward cases together: entities, inline tags, a comment, markup inside
// a script, and links that lack a text, an address or a usable scheme. The parser returns a flat
// list of blocks and hands the title back through the pointer.
TEST(WebViewParseTest, ReadsTextHeadingsAndLinksButNoScriptOrStyle) {
  std::string title;
  const auto blocks = ui::WebView::parse(
      "<html><head><title> A &amp; B </title><style>p{}</style><script>var x='<p>no</p>';</script></head>"
      "<body><h1>Head</h1><p>One&nbsp;two <b>three</b></p><!-- <p>hidden</p> -->"
      "<a href='/x?a=1&amp;b=2'>X &#233;</a><a href=\"https://other.example/\"></a><a>plain</a>"
      "<a href='javascript:go()'>run</a></body></html>",
      "https://host.example/dir/page", &title);
  EXPECT_EQ(title, "A & B");
  using K = ui::WebView::Block::Kind;
  // The relative "/x?a=1&b=2" starts with a slash, so it replaces the whole path "/dir/page" of
  // the page's address. A link without text shows its address instead. An anchor without an
  // address and one with a script address stay readable as plain text but can't be followed. The
  // bold word doesn't split its paragraph.
  const std::vector<ui::WebView::Block> expected{
      {K::Heading, "Head", ""},
      {K::Text, "One two three", ""},
      {K::Link, "X \xC3\xA9", "https://host.example/x?a=1&b=2"},
      {K::Link, "https://other.example/", "https://other.example/"},
      {K::Text, "plain", ""},
      {K::Text, "run", ""}};
  EXPECT_EQ(blocks, expected);
}

TEST(WebViewParseTest, OnlyHttpsOnTheAllowedHostsLoadsInside) {
  auto view = std::make_shared<ui::WebView>();
  // Given in mixed case on purpose: host names are compared without regard to case, so both
  // "help.example" and "HELP.example" have to match.
  view->setAllowedHosts({"Help.Example"});
  const std::pair<const char*, bool> cases[] = {
      {"https://help.example/faq", true},       {"https://HELP.example/", true},
      {"http://help.example/faq", false},       {"https://other.example/", false},
      {"https://user@help.example/", false},    {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},            {"", false}};
  // Scheme and host both have to fit, and an address with a user name in front of the allowed host
  // is refused too. The empty address is refused like any other that names no host.
  for (const auto& [url, inside] : cases) EXPECT_EQ(view->isAllowedInside(url), inside) << url;
}

}  // namespace
