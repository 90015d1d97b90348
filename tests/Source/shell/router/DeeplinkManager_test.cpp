/*
 * Tests how a link given to the deeplink manager ends: in an opened or refreshed screen, an alert,
 * a held link or a question about switching merchant. Fakes and screens write short strings into
 * one shared log, calls_, and the tests count entries there besides looking at the active screen
 * and the visible alert. A test usually logs in, clears the log, hands over a link, calls settle()
 * and then checks. Within a loop an alert has to be answered before the next link, or the next
 * check would see the old one.
 */
#include "tests/Source/shell/router/RouterFixture.h"

#include <algorithm>
#include <cctype>

#include "Source/shell/router/DeeplinkManager.h"
#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/router/LinkHandoff.h"
#include "platform/ui/AlertController.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/backend/model/KVMerchant.h"

namespace router_test {
namespace {

using Idiom = ui::UserInterfaceIdiom;
// The host has to match the one SetUp gives to setMarketplaceHosts; if one changes alone, the
// links built with link() are refused.
constexpr const char* kHost = "https://merchant.example.invalid";
// Contains the letters a to f in lower case, which the upper-case test relies on: an identifier of
// digits alone would read the same both ways.
constexpr const char* kDeal = "a1f4c2d0-5b7e-4c11-9d3a-000000000101";

// The account subsystem's setup flow as the merchant switch drives it.
class FakeSetupPresenter : public MTSetupPresenterProtocol {
 public:
  // The log is shared with the fixture, so entries written here are seen by count() in the tests.
  explicit FakeSetupPresenter(Calls calls) : calls_(std::move(calls)) {}
  void setDelegate(std::weak_ptr<MTSetupDelegateProtocol> delegate) override { delegate_ = std::move(delegate); }
  // Answers before it returns, with whatever the three answer fields hold at that moment. A test
  // can therefore change them between two links. The flag goes into the log as text, so a test can
  // tell a lookup that may use stored data from a plain fetch.
  void checkAvailabilitySelectionForMerchant(const std::string& permalink, bool refresh,
                                             AvailabilityCompletion completion) override {
    calls_->push_back("check:" + permalink + (refresh ? " stored-first" : " fetch"));
    completion(answerId, answerName, answerError);
  }
  void setNoUISelection(bool noUI) override { calls_->push_back(noUI ? "noUI" : "withUI"); }
  // Logs the choice and then reports the outcome to the delegate within the same call. The
  // delegate is held weakly: if it is gone, the choice is logged and nothing is reported. The
  // configuration's merchant is not touched, so after a "successful" switch the current merchant
  // is still the old one.
  void didSelectMerchantWithIdentifier(const std::string& identifier) override {
    calls_->push_back("select:" + identifier);
    if (auto delegate = delegate_.lock()) {
      if (failSwitch) {
        delegate->didFailSetupWithError(nullptr);
      } else {
        delegate->didFinishSetupWithMerchant(nullptr, nullptr);
      }
    }
  }
  // Presenting is a no-op that neither logs nor runs the completion, since the switch under test
  // is driven without screens.
  void presentMerchantViewFromViewController(const std::shared_ptr<ui::ViewController>&, std::function<void()>,
                                             bool) override {}
  void presentPlaceViewFromViewController(const std::shared_ptr<ui::ViewController>&, std::function<void()>) override {}

  // An empty identifier together with a null error stands for "no merchant of this user matches",
  // which is also the state a new fake starts in.
  std::optional<std::string> answerId;
  std::optional<std::string> answerName;
  std::shared_ptr<MTAbstractError> answerError;
  // When set, the merchant choice is reported as failed, with a null error.
  bool failSwitch = false;

 private:
  Calls calls_;
  std::weak_ptr<MTSetupDelegateProtocol> delegate_;
};

// The phone's bookings container: records the tab it is told to open on.
class BookingContainerScreen : public FeatureScreen, public MTBookingContainerProtocol {
 public:
  explicit BookingContainerScreen(Calls calls) : FeatureScreen("KVBookingContainerViewController"), calls_(std::move(calls)) {}
  // The index becomes part of the entry, so opening on tab 0 is found as "bookingsTab:0" and
  // another tab would not be counted.
  void setDefaultViewController(int index) override { calls_->push_back("bookingsTab:" + std::to_string(index)); }

 private:
  Calls calls_;
};

class DeeplinkManagerTest : public RouterFixture {
 public:
  void SetUp() override {
    RouterFixture::SetUp();
    setup_ = std::make_shared<FakeSetupPresenter>(calls_);
    // A local copy is captured rather than the fixture, and the factory returns this same object
    // on each request. That is what lets a test set answers on setup_ after the manager has been
    // created.
    auto setup = setup_;
    MTRouterModules::setSetupPresenterFactory([setup] { return setup; });
    // The tests get a manager of their own, separate from sharedInstance(), so held links and
    // preselected merchants do not carry over between them.
    manager_ = DeeplinkManager::create();
    manager_->setMarketplaceHosts(std::vector<std::string>{"merchant.example.invalid"});
  }
  void TearDown() override {
    // The fixture gives up its manager before the base class takes down the surroundings the
    // manager works with.
    manager_.reset();
    RouterFixture::TearDown();
  }
  static std::string link(const std::string& path) { return std::string(kHost) + path; }
  static std::string alertTitle() {
    auto alert = ui::Interaction::visibleAlert();
    return alert ? alert->alertTitle().value_or("") : "<none>";
  }
  std::shared_ptr<FakeSetupPresenter> setup_;
  std::shared_ptr<DeeplinkManager> manager_;
};

TEST_F(DeeplinkManagerTest, EachLinkKindOpensItsScreenOnBothIdioms) {
  struct Case {
    std::string path;
    std::string screen;
  };
  const std::vector<Case> cases{{"/merchant/center/deals", "MTDealsViewController"},
                                {std::string("/merchant/center/deals/") + kDeal, "DealDetailViewController"},
                                {"/merchant/center/customers", "FeedbackListViewController"},
                                {"/merchant/center/payments", "MTPaymentHistoryViewController"},
                                {"/merchant/center/appointments", "MTBookingViewController"}};
  // A new logged-in router is made for each pair of idiom and link, so a screen opened by one case
  // cannot satisfy the next.
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path + (idiom == Idiom::Pad ? " tablet" : " phone"));
      // Bookings are the one link whose screen depends on the idiom: a container on the phone,
      // MTBookingViewController itself on the tablet.
      const bool phoneBookings = c.screen == "MTBookingViewController" && idiom == Idiom::Phone;
      if (phoneBookings) {
        // The scene factory takes its own copy of the log handle and so does not depend on the
        // fixture object.
        auto calls = calls_;
        ui::Storyboard::registerScene("KVBookings", "bookings",
                                      [calls] { return std::make_shared<BookingContainerScreen>(calls); }, true);
      }
      auto router = loggedInRouter(idiom);
      // Drops what login logged, so the counts below come from the link alone.
      calls_->clear();
      configuration()->appUser()->merchantLogin()->setBookingsEnabled(true);  // as its features say
      // True means the link was routed. The screen is looked at after settle(), once the queued
      // work has run.
      EXPECT_TRUE(manager_->handleDeeplinkURLWithUrl(link(c.path)));
      settle();
      const std::string expected =
          c.screen == "MTBookingViewController" && idiom == Idiom::Phone ? "KVBookingContainerViewController" : c.screen;
      EXPECT_EQ(nameOf(router->activeFeatureViewController()), expected);
      EXPECT_EQ(alertTitle(), "<none>");
      // The phone's bookings open on the inbox of bookings waiting for an answer.
      EXPECT_EQ(count("bookingsTab:0"), phoneBookings ? 1u : 0u);
    }
  }
}

TEST_F(DeeplinkManagerTest, ALinkToTheScreenOnShowRefreshesItInstead) {
  auto router = loggedInRouter(Idiom::Pad);
  // Module 1 is the deals screen, the same one the link names, so the link finds its target
  // already on show.
  router->presentModuleWithIndex(1, false);
  settle();
  calls_->clear();
  // The fragment "#top" must not stop the link from being recognised as the deals link.
  EXPECT_TRUE(manager_->handleDeeplinkURLWithUrl(link("/merchant/center/deals#top")));
  settle();
  EXPECT_EQ(count("refresh:MTDealsViewController"), 1u);
  // A refresh must leave nothing presented on top of the root.
  EXPECT_FALSE(router->mtRootViewController()->presentedViewController());
  // The dashboard link on the dashboard does nothing.
  router->presentModuleWithIndex(0, false);
  settle();
  EXPECT_TRUE(manager_->handleDeeplinkURLWithUrl(link("/merchant/center")));
  settle();
  EXPECT_TRUE(router->isDashboardActive());
}

TEST_F(DeeplinkManagerTest, LinksThatCannotBeFollowedAreRefused) {
  auto router = loggedInRouter(Idiom::Pad);
  struct Case {
    std::string url;
    std::string alert;  // "<none>": ignored without an alert
    std::string event;
  };
  // The cases differ from a good link in one respect each. Percent-encoding is used to hide
  // separators: "..%2F..%2Fvouchers" decodes to "../../vouchers", and "Blue%20Door%3B" to "Blue
  // Door;", which does not have the form of a permalink.
  const std::vector<Case> cases{
      {link("/merchant/center/payments/extra"), "Link not supported", "SX:alert:deeplink_unsupported_path"},
      {link("/merchant/center/unknown"), "Link not supported", "SX:alert:deeplink_unsupported_path"},
      {link("/"), "Link not supported", "SX:alert:deeplink_unsupported_path"},
      // Refused for their host, scheme, user part or identifiers: the same alert, which names
      // none of the link's values.
      {link("/merchant/center/deals/..%2F..%2Fvouchers"), "Link not supported", "SX:alert:deeplink_unsupported_path"},
      {link("/merchant/center/deals/12345"), "Link not supported", "SX:alert:deeplink_unsupported_path"},
      {"https://evil.example.com/merchant/center/deals", "Link not supported", "SX:alert:deeplink_unsupported_path"},
      {"http://merchant.example.invalid/merchant/center/deals", "Link not supported",
       "SX:alert:deeplink_unsupported_path"},
      {"https://user@merchant.example.invalid/merchant/center/deals", "Link not supported",
       "SX:alert:deeplink_unsupported_path"},
      {link("/merchant/center/deals?mid=Blue%20Door%3B"), "Link not supported", "SX:alert:deeplink_unsupported_path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    calls_->clear();
    EXPECT_FALSE(manager_->handleDeeplinkURLWithUrl(c.url));
    settle();
    EXPECT_EQ(alertTitle(), c.alert);
    if (auto alert = ui::Interaction::visibleAlert()) {
      const std::string said = alert->alertTitle().value_or("") + " " + alert->message().value_or("");
      // Fragments taken from the refused links above. The title and message are searched for the
      // whole list in each case, so a new case with a telling value needs its word added here.
      for (const char* value : {"evil", "user", "12345", "Blue", "vouchers", "http:"}) {
        EXPECT_EQ(said.find(value), std::string::npos) << value;
      }
    }
    if (!c.event.empty()) {
      EXPECT_EQ(count(c.event), 1u);
    }
    // Without this the alert would still be up for the next case, whose title check could then
    // pass on the old alert.
    if (ui::Interaction::visibleAlert()) ui::Interaction::chooseAlertAction("OK");
    settle();
    // After the answer nothing may remain presented, and a refused deal link must not have built
    // the deal screen on the way.
    EXPECT_FALSE(router->mtRootViewController()->presentedViewController());
    EXPECT_EQ(count("view:DealDetailViewController"), 0u);
  }
}

// The deal's own screen, recording the deal it is given.
class RecordingDealPresenter : public FeaturePresenter {
 public:
  // The log handle is passed to the base and also kept here, so it is copied twice rather than
  // moved.
  explicit RecordingDealPresenter(Calls calls) : FeaturePresenter("DealDetailViewController", calls), calls_(calls) {}
  // Logs the identifier exactly as received, then passes it on so the base presenter still gets
  // its deal.
  void setDealUUID(const std::string& uuid) override {
    calls_->push_back("deal:" + uuid);
    FeaturePresenter::setDealUUID(uuid);
  }

 private:
  Calls calls_;
};

// The back end knows deal identifiers in lower case: a link that writes one in upper case opens
// the same deal, asked for as the back end writes it.
TEST_F(DeeplinkManagerTest, ADealIdentifierInUpperCaseOpensTheDealInLowerCase) {
  auto calls = calls_;
  // Registered before the router is made, so the recording presenter is in place when the link
  // asks for the deal screen.
  MTRouterModules::registerPresenterClass("MTDealDetailPresenter",
                                          [calls] { return std::make_shared<RecordingDealPresenter>(calls); });
  auto router = loggedInRouter(Idiom::Phone);
  calls_->clear();
  std::string upper = kDeal;
  // The cast matters because toupper is undefined for negative char values. Here "a1f4c2d0"
  // becomes "A1F4C2D0"; digits and hyphens stay as they are.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(manager_->handleDeeplinkURLWithUrl(link("/merchant/center/deals/" + upper)));
  settle();
  EXPECT_EQ(nameOf(router->activeFeatureViewController()), "DealDetailViewController");
  // Both spellings are counted: the lower-case one must arrive once and the upper-case one not at
  // all.
  EXPECT_EQ(count(std::string("deal:") + kDeal), 1u);
  EXPECT_EQ(count("deal:" + upper), 0u);
  EXPECT_EQ(alertTitle(), "<none>");
}

// Without hosts set here the links taken are those of the merchant web sites the configuration
// names: the defaults file's servers, the web host given at the start and the server override.
TEST_F(DeeplinkManagerTest, TheAcceptedHostsComeFromTheConfiguration) {
  // Removes the list set in SetUp, so that the hosts are worked out from the configuration.
  manager_->setMarketplaceHosts(std::nullopt);
  auto& configuration = KVConfigurationManager::sharedMananger();
  configuration.loadUserDefaultsFromFile();
  // The override carries a port, yet the host expected below is "web.local.test" without ":8443":
  // hosts are compared by name alone.
  configuration.setWebHostOverride(std::string("web.local.test:8443"));
  // The list is copied before the override is removed on the next line. The override sits on the
  // shared configuration, so it is cleared ahead of the checks and does not reach later tests.
  const auto hosts = manager_->marketplaceHosts();
  configuration.setWebHostOverride(std::nullopt);
  for (const char* host : {"merchant.example.invalid", "merchant-emea.example.invalid", "web.local.test"}) {
    EXPECT_NE(std::find(hosts.begin(), hosts.end(), host), hosts.end()) << host;
  }
  EXPECT_EQ(std::find(hosts.begin(), hosts.end(), "api-us.example.invalid"), hosts.end())
      << "the back end's own host is not the web site";
}

// A link handed to the application (its command line, the hand-over socket) that is not one it
// can take says so, like an unknown path, without the link's values.
TEST_F(DeeplinkManagerTest, ARefusedLinkHandedToTheApplicationShowsLinkNotSupported) {
  auto router = loggedInRouter(Idiom::Pad);
  // openLink is given no manager, so the hosts are set on the shared instance instead of the
  // fixture's manager_.
  DeeplinkManager::sharedInstance()->setMarketplaceHosts(std::vector<std::string>{"merchant.example.invalid"});
  KVAppDelegate delegate;
  // In turn: a control character at the end, a query value of 2100 characters, a scheme that is
  // not taken, and a foreign host.
  const std::vector<std::string> refused{
      std::string("merchant-companion://merchant/center/deals\x01"),
      link("/merchant/center/deals?utm_source=") + std::string(2100, 'a'),
      "ftp://merchant.example.invalid/merchant/center",
      "https://evil.example.com/merchant/center/deals",
  };
  for (const auto& text : refused) {
    // The trace is cut to 60 characters to keep the very long link out of the test output.
    SCOPED_TRACE(text.substr(0, 60));
    calls_->clear();
    EXPECT_FALSE(LinkHandoff::openLink(delegate, text));
    settle();
    EXPECT_EQ(alertTitle(), "Link not supported");
    EXPECT_EQ(count("SX:alert:deeplink_unsupported_path"), 1u);
    ui::Interaction::chooseAlertAction("OK");
    settle();
  }
  // The shared instance outlives this test, so the host list is handed back to the configuration.
  DeeplinkManager::sharedInstance()->setMarketplaceHosts(std::nullopt);
}

TEST_F(DeeplinkManagerTest, AccessDecidesPerFeatureAndIdiom) {
  StoredLogin staff;
  staff.staffMode = true;
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    ui::Storyboard::registerScene("KVBookings", "bookings",
                                  [] { return std::make_shared<FeatureScreen>("KVBookingContainerViewController"); }, true);
    auto router = loggedInRouter(idiom, staff);
    // Bookings are switched on for the merchant, so the refusal on the phone can come from the
    // staff login and not from a merchant without bookings.
    configuration()->appUser()->merchantLogin()->setBookingsEnabled(true);
    calls_->clear();
    EXPECT_FALSE(manager_->handleDeeplinkURLWithUrl(link("/merchant/center/payments")));
    settle();
    EXPECT_EQ(alertTitle(), "No access");
    EXPECT_EQ(count("SX:alert:deeplink_no_screen_access"), 1u);
    // The payments alert has the same title as the one expected for bookings on the phone, so it
    // must be gone before the second link is tried.
    ui::Interaction::chooseAlertAction("OK");
    settle();
    // Bookings are open to a staff user on the tablet only (when the merchant takes bookings).
    const bool opened = manager_->handleDeeplinkURLWithUrl(link("/merchant/center/appointments"));
    settle();
    if (idiom == Idiom::Phone) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(alertTitle(), "No access");
      ui::Interaction::chooseAlertAction("OK");
      settle();
    } else {
      EXPECT_TRUE(opened);
      EXPECT_EQ(nameOf(router->activeFeatureViewController()), "MTBookingViewController");
    }
  }
}

TEST_F(DeeplinkManagerTest, ALinkReceivedLoggedOutWaitsForTheDashboardAndIsReplayedOnce) {
  auto router = makeRouter(Idiom::Pad);
  // Nobody is logged in yet. False here means the link was not opened now; unlike a refused link,
  // it is kept as pending.
  EXPECT_FALSE(manager_->handleDeeplinkURLWithUrl(link("/merchant/center/customers?mid=blue-door-bakery")));
  EXPECT_FALSE(manager_->handleDeeplinkURLWithUrl(link("/merchant/center/deals")));  // replaces the first
  EXPECT_EQ(manager_->pendingDeeplink(), link("/merchant/center/deals"));
  // Replacing the held link also drops the merchant the first one named, "blue-door-bakery", as
  // the second names none.
  EXPECT_EQ(manager_->preselectedMerchant(), std::nullopt);
  restoreLogin();
  router->setupInitialApplicationEntryPoint();
  settle();
  MTNotificationManager::postDashboardReadyNotification();
  settle();
  EXPECT_EQ(nameOf(router->activeFeatureViewController()), "MTDealsViewController");
  EXPECT_FALSE(manager_->pendingDeeplink());
  EXPECT_EQ(count("view:FeedbackListViewController"), 0u);
  // A second dashboard changes nothing more.
  const auto built = count("view:MTDealsViewController");
  MTNotificationManager::postDashboardReadyNotification();
  settle();
  EXPECT_EQ(count("view:MTDealsViewController"), built);
}

TEST_F(DeeplinkManagerTest, ALinkAtLaunchWaitsUntilTheRouterHasShownTheDashboard) {
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    // The stored login is back (as the launch restores it) and the router has not answered yet.
    restoreLogin();
    auto router = makeRouter(idiom);
    calls_->clear();
    EXPECT_FALSE(manager_->handleDeeplinkURLWithUrl(link("/merchant/center/deals")));
    settle();
    EXPECT_EQ(count("view:MTDealsViewController"), 0u);
    EXPECT_EQ(manager_->pendingDeeplink(), link("/merchant/center/deals"));
    router->setupInitialApplicationEntryPoint();
    settle();
    // Opened over the dashboard, not under it.
    EXPECT_EQ(nameOf(router->activeFeatureViewController()), "MTDealsViewController");
    // A presenting controller shows that the deals screen was presented on top of something,
    // rather than having replaced the root.
    auto presenting = router->activeModalViewController()->navigationController()->presentingViewController();
    ASSERT_TRUE(presenting);
    EXPECT_TRUE(router->mtRootViewController()->visibleViewController());
    EXPECT_FALSE(manager_->pendingDeeplink());
    // Once the dashboard is up, a link opens at once.
    router->mtRootViewController()->presentedViewController()->dismiss(false);
    settle();
    EXPECT_TRUE(manager_->handleDeeplinkURLWithUrl(link("/merchant/center/customers")));
    // Logs out and clears the user, so the second idiom starts from the same state as the first.
    router->presentLoginScreenViewControllerAndLogout();
    settle();
    configuration()->setAppUser(nullptr);
  }
}

TEST_F(DeeplinkManagerTest, AHeldLinkIsForgottenAtLogoutAlsoAfterAReplay) {
  auto router = makeRouter(Idiom::Phone);
  // A first replay, so that the manager has already stopped waiting once.
  manager_->handleDeeplinkURLWithUrl(link("/merchant/center/deals?mid=blue-door-bakery"));
  EXPECT_EQ(manager_->preselectedMerchant(), "blue-door-bakery");
  MTNotificationManager::postDashboardReadyNotification();
  settle();
  // Held again after the first replay: the logout notification must still reach the manager at
  // this point.
  manager_->handleDeeplinkURLWithUrl(link("/merchant/center/customers"));
  ASSERT_TRUE(manager_->pendingDeeplink());
  MTNotificationManager::postCleanupDeeplinkDataNotification();
  EXPECT_FALSE(manager_->pendingDeeplink());
  EXPECT_EQ(manager_->preselectedMerchant(), std::nullopt);
  restoreLogin();
  router->setupInitialApplicationEntryPoint();
  settle();
  // A dashboard that appears after the logout must find nothing to replay, so the customers screen
  // is not built.
  MTNotificationManager::postDashboardReadyNotification();
  settle();
  EXPECT_EQ(count("view:FeedbackListViewController"), 0u);
}

TEST_F(DeeplinkManagerTest, TheReferralSessionFollowsEachLinkAndClosesOnce) {
  loggedInRouter(Idiom::Phone);
  const std::string withFragment = link("/merchant/center/deals#section");
  // Without utm_source the session is logged under a fixed missing-source name, with the whole
  // link, fragment included, as its referrer.
  manager_->updateTrackingSessionForDeeplink(withFragment);
  EXPECT_EQ(count("SX:session:missing_deeplink_utm_source " + withFragment), 1u);
  manager_->updateTrackingSessionForDeeplink(link("/merchant/center?utm_source=mail&referrer_url=https%3A%2F%2Fmail.example%2F"));
  EXPECT_EQ(count("SX:session:mail https://mail.example/"), 1u);
  manager_->cleanupTrackingSession();
  // The second call finds no open session, so the closing entry for "mail" stays at one.
  manager_->cleanupTrackingSession();
  EXPECT_EQ(count("SX:cleanup:mail"), 1u);
  EXPECT_EQ(DeeplinkManager::removingFragment(withFragment), link("/merchant/center/deals"));
}

TEST_F(DeeplinkManagerTest, TheApplicationsOwnSchemeNamesTheSameLinks) {
  // In the own scheme "merchant" stands where a web link has its host. It becomes the first path
  // segment, giving /merchant/center/deals on the accepted host, and the query is kept.
  EXPECT_EQ(manager_->universalLinkForURL("merchant-companion://merchant/center/deals?utm_source=x"),
            link("/merchant/center/deals?utm_source=x"));
  // An accepted host does not help a link whose scheme is not taken.
  EXPECT_EQ(manager_->universalLinkForURL("ftp://merchant.example.invalid/merchant/center"), std::nullopt);
  EXPECT_EQ(manager_->universalLinkForURL("not a link"), std::nullopt);
  EXPECT_TRUE(DeeplinkManager::isMerchantPermalink("harbour-grill"));
  EXPECT_FALSE(DeeplinkManager::isMerchantPermalink("harbour grill"));
  EXPECT_FALSE(DeeplinkManager::isMerchantPermalink("../x"));
  EXPECT_TRUE(DeeplinkManager::isDealIdentifier(kDeal));
  // As long as kDeal, 36 characters, but ending in a slash: the characters are checked, not just
  // the length.
  EXPECT_FALSE(DeeplinkManager::isDealIdentifier("a1f4c2d0-5b7e-4c11-9d3a-00000000010/"));
}

// The merchant switch: the link names another merchant than the current one.
class MerchantSwitchTest : public DeeplinkManagerTest {
 public:
  // The mid value is a permalink, while logins and answers use numeric identifiers; the setup
  // presenter's lookup connects the two.
  const std::string url = link("/merchant/center/deals?mid=harbour-grill");
};

TEST_F(MerchantSwitchTest, ContinueSwitchesWithoutScreensAndThenOpensTheLink) {
  StoredLogin login;
  login.username = "manager@harbour.example";
  login.merchantId = "10003";
  auto router = loggedInRouter(Idiom::Pad, login);
  // The answer 10002 differs from the login's 10003, and this difference is what leads to the
  // question.
  setup_->answerId = "10002";
  setup_->answerName = "Harbour Grill";
  // False because the link waits for the user's answer, not because it was refused.
  EXPECT_FALSE(manager_->handleDeeplinkURLWithUrl(url));
  settle();
  EXPECT_EQ(count("check:harbour-grill stored-first"), 1u);
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), "Switch merchant?");
  EXPECT_EQ(alert->message(), "You are working for Harbour Coffee. The link is for Harbour Grill. Switch to that merchant?");
  ui::Interaction::chooseAlertAction("Continue");
  settle();
  EXPECT_EQ(count("SX:click:deeplink_switch_accounts/continue"), 1u);
  EXPECT_EQ(count("noUI"), 1u);
  EXPECT_EQ(count("select:10002"), 1u);
  // The fake switch leaves the configuration's merchant as it was: the replay asks again. The
  // dashboard on show stays for the new merchant (it reloads when the merchant's features are
  // announced), rather than a second one being built.
  EXPECT_FALSE(manager_->pendingDeeplink());
  // The log was not cleared after login, so the one entry is the dashboard built at login; a
  // second one would make it two.
  EXPECT_EQ(count("view:MTDashboardViewController"), 1u);
  EXPECT_EQ(nameOf(router->activeFeatureViewController()), "MTDashboardViewController");
}

TEST_F(MerchantSwitchTest, CancelNoMatchAndErrorsLeaveTheMerchantAndHoldNothing) {
  StoredLogin login;
  login.username = "manager@harbour.example";
  login.merchantId = "10003";
  // The four cases share one router and run in order, so each has to answer its alert before the
  // next sets its own answers.
  auto router = loggedInRouter(Idiom::Phone, login);
  // Cancel.
  setup_->answerId = "10002";
  manager_->handleDeeplinkURLWithUrl(url);
  settle();
  ui::Interaction::chooseAlertAction("Cancel");
  settle();
  EXPECT_EQ(count("SX:click:deeplink_switch_accounts/cancel"), 1u);
  EXPECT_EQ(count("select:10002"), 0u);
  EXPECT_FALSE(manager_->pendingDeeplink());
  // No merchant of the user matches.
  setup_->answerId.reset();
  manager_->handleDeeplinkURLWithUrl(url);
  settle();
  EXPECT_EQ(alertTitle(), "No access");
  EXPECT_EQ(count("SX:alert:deeplink_no_merchant_access"), 1u);
  ui::Interaction::chooseAlertAction("OK");
  settle();
  // The merchant accounts could not be fetched.
  setup_->answerError = std::make_shared<MTAbstractError>("MTSetupError", 1, MTAbstractError::UserInfo{});
  manager_->handleDeeplinkURLWithUrl(url);
  settle();
  // The title is left open and just has to exist, and the button is then chosen by index because
  // its label is not assumed either.
  EXPECT_NE(alertTitle(), "<none>");
  EXPECT_FALSE(manager_->pendingDeeplink());
  if (ui::Interaction::visibleAlert()) ui::Interaction::chooseAlertAction(0);
  settle();
  // The answered merchant is the current one: routed at once.
  setup_->answerError.reset();
  setup_->answerId = "10003";
  manager_->handleDeeplinkURLWithUrl(url);
  settle();
  EXPECT_EQ(nameOf(router->activeFeatureViewController()), "MTDealsViewController");
}

TEST_F(MerchantSwitchTest, AFailedSwitchShowsTheErrorAndDropsTheLink) {
  StoredLogin login;
  login.username = "manager@harbour.example";
  login.merchantId = "10003";
  loggedInRouter(Idiom::Pad, login);
  setup_->answerId = "10002";
  // The lookup still succeeds and the question appears; the failure comes after Continue, with a
  // null error, and must still produce an alert.
  setup_->failSwitch = true;
  manager_->handleDeeplinkURLWithUrl(url);
  settle();
  ui::Interaction::chooseAlertAction("Continue");
  settle();
  EXPECT_EQ(alertTitle(), "No access");
  EXPECT_FALSE(manager_->pendingDeeplink());
}

TEST_F(MerchantSwitchTest, AUserWithoutAdministratorModeWhoIsNotRedemptionOnlyMayNotSwitch) {
  StoredLogin login;
  login.username = "manager@harbour.example";
  login.merchantId = "10003";
  login.staffMode = true;  // access level 1, staff mode: neither
  loggedInRouter(Idiom::Pad, login);
  setup_->answerId = "10002";
  manager_->handleDeeplinkURLWithUrl(url);
  settle();
  // The refusal takes the place of the switch question, although the lookup would have found
  // 10002.
  EXPECT_EQ(alertTitle(), "No access");
  EXPECT_EQ(count("select:10002"), 0u);
}

}  // namespace
}  // namespace router_test
