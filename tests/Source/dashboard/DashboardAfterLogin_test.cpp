// The home screen after a login typed in the login screen, on both idioms, as a person gets
// there: the figures each asked for once, and after a change of account (log out of one
// business, log in as another user and choose one of theirs) the bookings badges counting the
// new business's requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Source/account/Login/MTLoginDataManager.h"
#include "Source/account/Login/MTLoginPresenter.h"
#include "Source/account/MTAccountModules.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/dashboard/Tablet/MTDashboardViewController.h"
#include "Source/notifications/KVPushRegistrationManager.h"
#include "Source/redemption/Classic/KVRedemptionContainerViewController.h"
#include "Source/redemption/Classic/KVRedemptionScreens.h"
#include "Source/redemption/MTRedemptionScreens.h"
#include "Source/redemption/Redeem/MTRedeemViewController.h"
#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/router/DeeplinkManager.h"
#include "Source/shell/router/MTRestrictedUserModeViewController.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/MTBadgeView.h"
#include "Source/uikit/MTFloatingActionView.h"
#include "platform/services/CameraAuthorization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"
#include "tests/Source/dashboard/DashboardFixture.h"

namespace dashboard_test {
namespace {

constexpr const char* kBakery = "10001";
constexpr const char* kSpa = "10004";  // the manager's redemption-only business that takes bookings
constexpr const char* kLindenhof = "20001";
constexpr const char* kPushDeviceToken = "0506";

// Café Lindenhof's country set to Israel, where the application may not be used.
void lindenhofInIsrael(foundation::Json& data) {
  for (auto& merchant : data["merchants"]) {
    if (merchant.value("name", "") == "Café Lindenhof") merchant["apiCountryCode"] = "IL";
  }
}

// What reached the marketplace but a login's own token and account requests, the status check
// and withdrawals of this device's push registrations (they carry no channels): one line each.
std::string sentBesidesLoginStatusAndWithdrawals(const std::vector<sandbox::RecordedRequest>& requests) {
  std::string sent;
  for (const auto& request : requests) {
    const auto& path = request.path;
    const bool token = path.ends_with("oauth/access_token");
    const bool account = path.ends_with("merchant_accounts/me");
    const bool status = path.find("groundcontrol") != std::string::npos;
    bool withdrawal = false;
    if (request.method == "POST" && path.ends_with("/registration")) {
      const auto body = foundation::Json::parse(request.body, nullptr, false);
      withdrawal = body.is_object() && body.value("channels", std::string("?")).empty();
    }
    if (!token && !account && !status && !withdrawal) sent += request.method + " " + path + "\n";
  }
  return sent;
}

// This device holds a push token, and the registration manager is the application's: a login
// that is set up registers at once.
void pushRegistrationsAsInTheApplication() {
  KVBasicStore::setNilString(std::string(kPushDeviceToken), KVPushRegistrationManager::kTokenKey);
  KVPushRegistrationManagerProtocol::setShared(std::make_shared<KVPushRegistrationManager>());
}

class DashboardAfterLoginTest : public DashboardFixture, public ::testing::WithParamInterface<Idiom> {
 protected:
  void SetUp() override {
    DashboardFixture::SetUp();
    MTLoginDataManager::resetCountryGuessForTesting();
    MTLoginDataManager::setCarrierCountryCodeProvider(nullptr);
    MTLoginDataManager::setPreferredLanguageProvider(nullptr);
    MTLoginPresenter::setCountrySelectorBuilder(nullptr);
    MTAccountModules::registerModules();
    // The country was chosen on an earlier start.
    KVConfigurationManager::sharedMananger().setAppCountry(KVCountry::fetchWithIdentifier("US"));
  }
  void TearDown() override {
    KXProgressHUD::dismiss();
    DashboardFixture::TearDown();
  }

  bool tablet() const { return GetParam() == Idiom::Pad; }

  static std::string uuidOf(const std::string& merchantId) {
    return sandbox().data().merchantWithId(merchantId).value_or(foundation::Json::object()).value("uuid", "?");
  }
  // The requests the sandbox recorded to the merchant's path.
  std::size_t sent(const std::string& merchantId, const std::string& path) const {
    return requestsTo(uuidOf(merchantId) + "/" + path).size();
  }

  // Taps what shows the text, once it shows.
  void tapText(const std::string& text) {
    std::shared_ptr<ui::View> found;
    settleUntil([&] {
      ui::Interaction::layout();
      found = shownWithText(ui::Application::shared().keyWindow(), text);
      return found != nullptr;
    });
    ASSERT_TRUE(found) << text;
    // At the text's centre, as a finger would: a label takes no touch, what holds it does.
    const ui::Rect frame = found->convertRectTo(found->bounds(), nullptr);
    ASSERT_TRUE(ui::Interaction::tapAt({frame.midX(), frame.midY()})) << text;
    settle();
  }
  static void typeInto(const std::string& field, const std::string& text) {
    auto input = std::dynamic_pointer_cast<ui::TextField>(ui::Interaction::find(field));
    ASSERT_TRUE(input) << field;
    ASSERT_TRUE(ui::Interaction::tap(input));
    input->setText("");
    ASSERT_TRUE(ui::Interaction::type(text));
  }

  // Types the user's name and password and logs in; chooses the business when the user has
  // several; answers the status check's alert "later" and skips the tablet's tour, whichever
  // comes up, until the home screen shows.
  void logIn(const std::string& user, const std::string& password, const std::optional<std::string>& business) {
    settleUntil([] { return ui::Interaction::find("login_email") != nullptr; });
    typeInto("login_email", user);
    typeInto("login_password", password);
    ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("login_button")));
    auto finished = [this] { return router_->automaticLoginResult().value_or(false); };
    bool chosen = !business;
    auto businessShown = [&]() -> std::shared_ptr<ui::View> {
      if (chosen) return nullptr;
      ui::Interaction::layout();
      return shownWithText(ui::Application::shared().keyWindow(), *business);
    };
    for (int step = 0; step < 6 && !finished(); ++step) {
      settleUntil([&] {
        return finished() || ui::Interaction::visibleAlert() || ui::Interaction::find("onboarding_skip") ||
               businessShown();
      });
      if (answerAlertLater()) {
      } else if (auto skip = ui::Interaction::find("onboarding_skip")) {
        EXPECT_TRUE(ui::Interaction::tap(skip));
      } else if (auto shown = businessShown()) {
        // At the name's centre, as a finger would: the label takes no touch, its row does.
        const ui::Rect frame = shown->convertRectTo(shown->bounds(), nullptr);
        EXPECT_TRUE(ui::Interaction::tapAt({frame.midX(), frame.midY()}));
        chosen = true;
      }
      settle();
    }
    ASSERT_TRUE(finished());
    settleRequests();
    answerAlertLater();
    settle(2);
  }
  // From the open account menu or settings: "Change merchant", the business, then whatever the
  // change brings up (the tour, an alert) answered until its requests are all answered.
  void changeMerchantTo(const std::string& business) {
    tapText("Change merchant");
    tapText(business);
    for (int step = 0; step < 4; ++step) {
      settleRequests();
      if (auto skip = ui::Interaction::find("onboarding_skip")) {
        EXPECT_TRUE(ui::Interaction::tap(skip));
      }
      answerAlertLater();
      settle(1);
    }
  }
  // Answers an alert on screen with its cancelling action; says whether there was one.
  static bool answerAlertLater() {
    auto alert = ui::Interaction::visibleAlert();
    if (!alert) return false;
    for (std::size_t i = 0; i < alert->actions().size(); ++i) {
      if (alert->actions()[i]->style() == ui::AlertActionStyle::Cancel) return ui::Interaction::chooseAlertAction(i);
    }
    return false;
  }

  // The account menu's "Log out" on the tablet, the settings' on the phone; then the alert's.
  void logOut() {
    if (tablet()) {
      auto items = split()->detailContainerViewController()->navigationItem()->rightBarButtonItems();
      ASSERT_FALSE(items.empty());
      ASSERT_TRUE(ui::Interaction::tapBarButtonItem(items.back()));
    } else {
      auto navigation =
          std::dynamic_pointer_cast<ui::NavigationController>(router_->mtRootViewController()->visibleViewController());
      ASSERT_TRUE(navigation);
      ASSERT_TRUE(ui::Interaction::tapBarButtonItem(navigation->viewControllers().front()->navigationItem()->leftBarButtonItem()));
    }
    settle();
    tapText("Log out");
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Log out"));
    settle();
    settleUntil([] { return ui::Interaction::find("login_email") != nullptr; });
  }

  static std::shared_ptr<MTFloatingActionView> floatingButton() {
    return std::dynamic_pointer_cast<MTFloatingActionView>(MTFloatingActionViewProtocol::sharedView());
  }
  // The tablet's dashboard after the demo owner's login, with its floating button shown.
  std::shared_ptr<MTFloatingActionView> floatingButtonAfterLogin() {
    makeRouter(GetParam())->setupInitialApplicationEntryPoint();
    settle();
    logIn("owner@bluedoor.example", "bluedoor-demo", std::nullopt);
    auto button = floatingButton();
    EXPECT_TRUE(button && button->isVisible());
    return button && button->isVisible() ? button : nullptr;
  }
  // The badge of the floating button's "Bookings" row, read with its menu open.
  static long bookingsRowBadge() {
    auto view = floatingButton();
    if (!view) return -1;
    const auto options = view->visibleOptions();
    const auto row = std::find(options.begin(), options.end(), "but_booking");
    if (row == options.end()) return -1;
    if (!ui::Interaction::tap(view->actionButton())) return -1;
    settle();
    const auto& badges = view->actionButton()->rowBadges();
    const auto index = static_cast<std::size_t>(row - options.begin());
    const long value = index < badges.size() && badges[index] ? static_cast<long>(badges[index]->badgeValue()) : -1;
    ui::Interaction::tap(view->actionButton());  // closes the menu
    settle();
    return value;
  }
  std::shared_ptr<KVDashboardViewController> phoneDashboard() const {
    auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(router_->mtRootViewController()->visibleViewController());
    return navigation ? std::dynamic_pointer_cast<KVDashboardViewController>(navigation->viewControllers().front())
                      : nullptr;
  }
};

INSTANTIATE_TEST_SUITE_P(Idioms, DashboardAfterLoginTest, ::testing::Values(Idiom::Phone, Idiom::Pad),
                         [](const auto& info) { return info.param == Idiom::Pad ? "Tablet" : "Phone"; });

// The home screen after a login asks for each figure once (the redemption summary, the booking
// stats, the impact report), the first time and after a logout, when the tablet's tour has been
// seen and the login ends as soon as the merchant is set up.
TEST_P(DashboardAfterLoginTest, TheDashboardAfterALoginAsksForEachFigureOnce) {
  makeRouter(GetParam())->setupInitialApplicationEntryPoint();
  settle();
  const std::vector<std::string> figures = {"summary", "booking/reservation_requests/stats", "deals/performance/bestof"};
  logIn("owner@bluedoor.example", "bluedoor-demo", std::nullopt);
  for (const auto& path : figures) EXPECT_EQ(sent(kBakery, path), 1u) << "first login: " << path;
  logOut();
  logIn("owner@bluedoor.example", "bluedoor-demo", std::nullopt);
  for (const auto& path : figures) EXPECT_EQ(sent(kBakery, path), 2u) << "login after a logout: " << path;
}

// The idiom key (F2) builds the other idiom's screens for the merchant logged in, over the
// whole window (the tablet's menu and boxes, or the phone's cards), and its own again on the way
// back. With an alert up, or a field holding typed text, the idiom stays and the reason is given.
TEST_P(DashboardAfterLoginTest, TheIdiomKeyBuildsTheOtherIdiomsScreensForTheMerchantLoggedIn) {
  makeRouter(GetParam())->setupInitialApplicationEntryPoint();
  settle();
  logIn("owner@bluedoor.example", "bluedoor-demo", std::nullopt);
  auto& app = ui::Application::shared();
  const auto own = GetParam();
  const auto other = own == Idiom::Pad ? Idiom::Phone : Idiom::Pad;

  auto alert = Alert::initWithTitle(std::string("Update"), std::string("A new version is available"), std::string("Dismiss"));
  ASSERT_TRUE(alert->show());
  settle();
  std::string refused;
  EXPECT_FALSE(app.switchIdiom(&refused));
  EXPECT_EQ(app.idiom(), own) << "an alert is up";
  EXPECT_NE(refused.find("close what is shown"), std::string::npos) << refused;
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Dismiss"));
  settle();

  for (const auto idiom : {other, own}) {
    const bool pad = idiom == Idiom::Pad;
    SCOPED_TRACE(pad ? "to the tablet" : "to the phone");
    ASSERT_TRUE(app.switchIdiom());
    ASSERT_EQ(app.idiom(), idiom);
    settleRequests();
    settle(2);
    ui::Interaction::layout();
    const double width = window_->bounds().width();
    EXPECT_EQ(width, pad ? 1024 : 375);
    if (pad) {
      ASSERT_TRUE(split()) << "the tablet's menu and detail";
      EXPECT_EQ(split()->view()->window(), window_);
      EXPECT_EQ(split()->view()->convertRectTo(split()->view()->bounds(), nullptr).width(), width);
      EXPECT_TRUE(std::dynamic_pointer_cast<MTDashboardViewController>(detail())) << nameOf(detail());
      EXPECT_FALSE(phoneDashboard());
    } else {
      EXPECT_FALSE(split());
      auto cards = phoneDashboard();
      ASSERT_TRUE(cards) << "the phone's dashboard";
      EXPECT_EQ(cards->view()->window(), window_);
      EXPECT_EQ(cards->view()->convertRectTo(cards->view()->bounds(), nullptr).width(), width);
      auto button = floatingButton();
      EXPECT_FALSE(button && button->isVisible()) << "the floating button is the tablet's";
    }
    // Still the merchant logged in.
    EXPECT_EQ(KVConfigurationManager::sharedMananger().merchantName(), std::optional<std::string>("Blue Door Bakery"));
  }

  // A field holding typed text keeps the idiom.
  auto field = std::make_shared<ui::TextField>(ui::Rect{10, 100, 200, 30});
  auto shown = router_->mtRootViewController()->visibleViewController();
  ASSERT_TRUE(shown);
  shown->view()->addSubview(field);
  ASSERT_TRUE(ui::Interaction::tap(field));
  ASSERT_TRUE(ui::Interaction::type("42"));
  refused.clear();
  EXPECT_FALSE(app.switchIdiom(&refused));
  EXPECT_EQ(app.idiom(), own);
  EXPECT_NE(refused.find("typed text"), std::string::npos) << refused;
  field->removeFromSuperview();
}

// The floating button's menu open over the tablet's screens is a pop-up like any other: the
// idiom key keeps the idiom, says why, and the menu stays open.
TEST_P(DashboardAfterLoginTest, TheIdiomKeyKeepsTheIdiomWhileTheFloatingMenuIsOpen) {
  if (!tablet()) GTEST_SKIP() << "the floating button is the tablet's";
  auto button = floatingButtonAfterLogin();
  ASSERT_TRUE(button);
  ASSERT_TRUE(ui::Interaction::tap(button->actionButton()));
  settle();
  ASSERT_TRUE(button->actionButton()->isMenuOpen());
  auto& app = ui::Application::shared();
  std::string refused;
  EXPECT_FALSE(app.switchIdiom(&refused));
  EXPECT_EQ(app.idiom(), Idiom::Pad);
  EXPECT_NE(refused.find("close what is shown"), std::string::npos) << refused;
  EXPECT_TRUE(button->actionButton()->isMenuOpen()) << "the menu is still open";
  ASSERT_TRUE(ui::Interaction::tap(button->actionButton()));
  settle();
  ASSERT_FALSE(button->actionButton()->isMenuOpen());
  EXPECT_TRUE(app.switchIdiom(&refused)) << "closed, the key switches";
}

// The keypad goes with its field: with the redemption's code field focused and its keypad up, a
// link opens the payments over the whole window, and the keypad goes with the field it served.
TEST_P(DashboardAfterLoginTest, ALinkThatOpensPaymentsOverTheCodeFieldTakesItsKeypadAway) {
  MTRedemptionScreens::registerAll();
  KVRedemptionScreens::registerScenes();
  // The camera's permission settled before the screen opens: a permission answered later would
  // take the phone's screen to the camera after the code field was found.
  struct CameraReset {
    ~CameraReset() { services::CameraAuthorization::shared().reset(); }
  } cameraReset;
  services::CameraAuthorization::shared().setStatus(services::CameraAuthorizationStatus::Authorized);
  auto dismissAlerts = [] {
    // A few alerts at most: one that answering brings back again and again ends the loop too.
    for (int answered = 0; answered < 10 && ui::Interaction::visibleAlert() && ui::Interaction::chooseAlertAction(0);
         ++answered) {
      settle();
    }
  };
  // Redeem as a person opens it, then its code option: the floating button's row and the "By code"
  // segment on the tablet; the dashboard's redeem button and the keypad button (when it opens on the
  // camera) on the phone.
  if (tablet()) {
    auto button = floatingButtonAfterLogin();
    ASSERT_TRUE(button);
    ASSERT_TRUE(ui::Interaction::tap(button->actionButton()));
    settle();
    tapText("Redeem");
    std::shared_ptr<MTRedeemViewController> redeem;
    settleUntil([&] {
      dismissAlerts();
      auto shown = router_->activeModalViewController();
      if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(shown)) shown = navigation->topViewController();
      redeem = std::dynamic_pointer_cast<MTRedeemViewController>(shown);
      return redeem != nullptr;
    });
    ASSERT_TRUE(redeem);
    dismissAlerts();
    auto segments = redeem->segmentedControl();
    ASSERT_TRUE(segments);
    for (int i = 0; i < segments->numberOfSegments(); ++i) {
      if (segments->segmentAccessibilityLabel(i) == "redemption_code") segments->tapSegment(i);
    }
  } else {
    makeRouter(GetParam())->setupInitialApplicationEntryPoint();
    settle();
    logIn("owner@bluedoor.example", "bluedoor-demo", std::nullopt);
    auto dashboard = phoneDashboard();
    ASSERT_TRUE(dashboard);
    ASSERT_TRUE(ui::Interaction::tap(dashboard->redeemButton()));
    settle();
    dismissAlerts();
    auto container = std::dynamic_pointer_cast<KVRedemptionContainerViewController>(
        dashboard->navigationController()->topViewController());
    ASSERT_TRUE(container);
    if (!ui::Interaction::find("redemption_code_field")) {
      ASSERT_TRUE(ui::Interaction::tapBarButtonItem(container->modeButton()));
    }
  }
  settle();
  dismissAlerts();
  auto field = std::dynamic_pointer_cast<ui::TextField>(ui::Interaction::find("redemption_code_field"));
  ASSERT_TRUE(field);
  if (!field->isFirstResponder()) {
    ASSERT_TRUE(ui::Interaction::tap(field));
  }
  settle();
  ASSERT_TRUE(field->isFirstResponder());
  ASSERT_TRUE(ui::Application::shared().keyboard().isVisible());

  auto links = DeeplinkManager::create();
  links->setMarketplaceHosts(std::vector<std::string>{"merchant.example.invalid"});
  links->handleDeeplinkURLWithUrl("https://merchant.example.invalid/merchant/center/payments");
  settle(2);
  EXPECT_EQ(nameOf(router_->activeModalViewController()), "MTPaymentHistoryViewController");
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_FALSE(ui::Application::shared().keyboard().isVisible()) << "no keypad over the payments";
}

// The open menu is a pop-up for Escape too: the first Escape closes it (as a press on its dimmed
// background does) and leaves the dashboard under it; a later Escape has nothing of it to close.
TEST_P(DashboardAfterLoginTest, EscapeClosesTheFloatingMenuAsAPressOnItsBackgroundDoes) {
  if (!tablet()) GTEST_SKIP() << "the floating button is the tablet's";
  auto button = floatingButtonAfterLogin();
  ASSERT_TRUE(button);
  auto dashboard = ui::Interaction::topViewController();
  struct Case {
    const char* name;
    bool byKey;
  };
  for (const Case& c : {Case{"Escape", true}, Case{"a press on the background", false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ui::Interaction::tap(button->actionButton()));
    settle();
    ASSERT_TRUE(button->actionButton()->isMenuOpen());
    if (c.byKey) {
      EXPECT_TRUE(ui::Interaction::pressEscape());
    } else {
      EXPECT_TRUE(ui::Interaction::tapAt({40, 300}));
    }
    settle();
    EXPECT_FALSE(button->actionButton()->isMenuOpen());
    EXPECT_TRUE(button->actionButton()->menuContainer() == nullptr) << "the rows and the dimming are gone";
    EXPECT_EQ(ui::Interaction::topViewController(), dashboard) << "the screen under the menu stays";
    EXPECT_TRUE(button->isVisible());
  }
  ui::Interaction::pressEscape();
  settle();
  EXPECT_FALSE(button->actionButton()->isMenuOpen()) << "Escape never opens it";
}

// The tablet's side menu (☰) is a pop-up too: while it is open the idiom key keeps the idiom and
// says why; Escape closes it (by the keys, as a person presses them), leaves the screen beside it
// and the focus on the button that opened it, and then the idiom key switches.
TEST_P(DashboardAfterLoginTest, TheSideMenuIsAPopUpForEscapeAndTheIdiomKey) {
  if (!tablet()) GTEST_SKIP() << "the side menu is the tablet's";
  ASSERT_TRUE(floatingButtonAfterLogin());
  auto screen = ui::Interaction::topViewController();
  auto menu = ui::Interaction::find("ic_gburger");
  ASSERT_TRUE(menu);
  ASSERT_TRUE(ui::Interaction::tap(menu));
  settle();
  ASSERT_EQ(split()->masterWidth(), 220);
  auto& app = ui::Application::shared();
  std::string refused;
  EXPECT_FALSE(app.switchIdiom(&refused));
  EXPECT_EQ(app.idiom(), Idiom::Pad);
  EXPECT_NE(refused.find("close what is shown"), std::string::npos) << refused;
  EXPECT_EQ(split()->masterWidth(), 220) << "the menu is still open";

  // The keys in the menu: the focus on one of its rows goes back to the button that opened it.
  auto& keys = ui::Application::shared().keyFocus();
  std::shared_ptr<ui::View> row;
  for (const auto& v : keys.focusOrder()) {
    if (v->isDescendantOf(split()->masterViewContainer().get())) row = v;
  }
  ASSERT_TRUE(row) << "the menu's rows take the focus";
  ASSERT_TRUE(keys.focus(row));
  EXPECT_TRUE(ui::Interaction::pressEscape());
  settle();
  EXPECT_EQ(split()->masterWidth(), 0) << "Escape closes the menu";
  EXPECT_EQ(ui::Interaction::topViewController(), screen) << "the screen beside the menu stays";
  EXPECT_EQ(ui::Interaction::focusedView(), ui::Interaction::find("ic_gburger")) << "the focus is back on the button";
  ui::Interaction::pressEscape();
  settle();
  EXPECT_EQ(split()->masterWidth(), 0) << "Escape never opens it";
  refused.clear();
  EXPECT_TRUE(app.switchIdiom(&refused)) << "closed, the key switches: " << refused;
}

// On the list of businesses after a login there is nothing to close: the idiom key says what to
// do instead (choose a business), and switches once one is chosen.
TEST_P(DashboardAfterLoginTest, OnTheListOfBusinessesTheIdiomKeySaysToChooseOne) {
  makeRouter(GetParam())->setupInitialApplicationEntryPoint();
  settle();
  settleUntil([] { return ui::Interaction::find("login_email") != nullptr; });
  typeInto("login_email", "manager@harbour.example");
  typeInto("login_password", "harbour-demo");
  ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("login_button")));
  // The list, with whatever comes up over it (the status check's alert, before or after it) answered.
  std::shared_ptr<ui::View> business;
  for (int step = 0; step < 6; ++step) {
    settleUntil([&] {
      ui::Interaction::layout();
      business = shownWithText(ui::Application::shared().keyWindow(), "Harbour Day Spa");
      return business || ui::Interaction::visibleAlert();
    });
    if (answerAlertLater()) {
      settle();
      continue;
    }
    settle(1);
    if (!answerAlertLater()) break;
    settle();
  }
  ASSERT_TRUE(business) << "the list of businesses";
  ASSERT_FALSE(ui::Interaction::visibleAlert());
  auto& app = ui::Application::shared();
  std::string refused;
  EXPECT_FALSE(app.switchIdiom(&refused));
  EXPECT_EQ(app.idiom(), GetParam());
  EXPECT_NE(refused.find("choose a business"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("close"), std::string::npos) << "nothing to close here: " << refused;
}

// Log out of the bakery with requests waiting, log in as the harbour manager and choose the
// spa (redemption only, with booking requests of its own): the tablet asks for the spa's stats
// and its floating button and "Bookings" row count the spa's requests; the phone shows nothing
// of the bakery's bookings.
// The figures kept to show while a box reloads are the business's: a logout from the menu
// forgets them, so that the next account's dashboard never starts from the bakery's.
TEST_P(DashboardAfterLoginTest, ALogoutForgetsTheFiguresKeptForTheDashboardsBoxes) {
  if (!tablet()) GTEST_SKIP() << "the tablet's boxes keep figures; the phone's cards do not";
  makeRouter(GetParam())->setupInitialApplicationEntryPoint();
  settle();
  logIn("owner@bluedoor.example", "bluedoor-demo", std::nullopt);
  ASSERT_FALSE(MTDashboardInteractor::lastGoodCache().empty()) << "the bakery's figures were shown";
  logOut();
  EXPECT_TRUE(MTDashboardInteractor::lastGoodCache().empty()) << "nothing of the bakery's kept after the logout";
}

TEST_P(DashboardAfterLoginTest, AfterAChangeOfAccountTheBookingsBadgesCountTheNewBusiness) {
  makeRouter(GetParam())->setupInitialApplicationEntryPoint();
  settle();
  logIn("owner@bluedoor.example", "bluedoor-demo", std::nullopt);
  const long bakeryPending = 8;  // the bakery's waiting requests in the demo data
  const long spaPending = 2;
  if (tablet()) {
    ASSERT_EQ(floatingButton()->badgeValue(), bakeryPending);
  } else {
    auto dashboard = phoneDashboard();
    ASSERT_TRUE(dashboard);
    ASSERT_TRUE(dashboard->cards());
  }

  logOut();
  logIn("manager@harbour.example", "harbour-demo", std::string("Harbour Day Spa"));
  EXPECT_EQ(configuration()->appUser()->merchantLogin()->identifier(), std::optional<std::string>(kSpa));
  if (tablet()) {
    ASSERT_TRUE(std::dynamic_pointer_cast<MTRestrictedUserModeViewController>(detail())) << nameOf(detail());
    EXPECT_EQ(sent(kSpa, "booking/reservation_requests/stats"), 1u);
    EXPECT_EQ(floatingButton()->badgeValue(), spaPending);
    EXPECT_EQ(bookingsRowBadge(), spaPending);
  } else {
    // A redemption-only business: the phone's home screen shows no cards, so no count at all.
    auto dashboard = phoneDashboard();
    ASSERT_TRUE(dashboard);
    EXPECT_FALSE(dashboard->cards());
  }
  EXPECT_EQ(sent(kBakery, "booking/reservation_requests/stats"), 1u) << "nothing more for the bakery";
}

// A change of merchant from the account menu (the harbour manager's grill, then the coffee
// house) asks for each of the new merchant's figures as often as a login does: once each for the
// summaries, as many payments requests as the login's dashboard sent for the grill.
TEST_P(DashboardAfterLoginTest, AChangeOfMerchantAsksForEachFigureOnce) {
  if (!tablet()) GTEST_SKIP() << "the phone changes merchant from its settings, a screen of its own";
  constexpr const char* kGrill = "10002";
  constexpr const char* kCoffee = "10003";
  makeRouter(GetParam())->setupInitialApplicationEntryPoint();
  settle();
  logIn("manager@harbour.example", "harbour-demo", std::string("Harbour Grill"));
  ASSERT_EQ(configuration()->appUser()->merchantLogin()->identifier(), std::optional<std::string>(kGrill));
  const std::vector<std::string> once = {"summary", "ugc/summary", "deals/performance/bestof"};
  for (const auto& path : once) ASSERT_EQ(sent(kGrill, path), 1u) << "login: " << path;
  const std::size_t loginPayments = sent(kGrill, "payments");
  const std::size_t loginSales = sent(kGrill, "deal_sales_summary");
  ASSERT_GE(loginPayments, 1u);

  auto items = split()->detailContainerViewController()->navigationItem()->rightBarButtonItems();
  ASSERT_FALSE(items.empty());
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(items.back()));
  settle();
  changeMerchantTo("Harbour Coffee");
  ASSERT_EQ(configuration()->appUser()->merchantLogin()->identifier(), std::optional<std::string>(kCoffee));
  ASSERT_TRUE(std::dynamic_pointer_cast<MTDashboardViewController>(detail())) << nameOf(detail());
  for (const auto& path : once) EXPECT_EQ(sent(kCoffee, path), 1u) << "after the change: " << path;
  EXPECT_EQ(sent(kCoffee, "payments"), loginPayments);
  EXPECT_EQ(sent(kCoffee, "deal_sales_summary"), loginSales);
}

// A change of merchant as a person makes it on each idiom (the phone's settings, the tablet's
// account menu), from the harbour manager's grill to the coffee house: the settings close, the
// dashboard asks for each figure as often as after the login, and every screen that names the
// merchant (the phone's settings, the tablet's title and settings) names the coffee house.
TEST_P(DashboardAfterLoginTest, AChangeOfMerchantFromTheMenusAsksOnceAndNamesTheNewMerchant) {
  constexpr const char* kGrill = "10002";
  constexpr const char* kCoffee = "10003";
  makeRouter(GetParam())->setupInitialApplicationEntryPoint();
  settle();
  logIn("manager@harbour.example", "harbour-demo", std::string("Harbour Grill"));
  ASSERT_EQ(configuration()->appUser()->merchantLogin()->identifier(), std::optional<std::string>(kGrill));
  const std::vector<std::string> figures = {"summary", "deals/performance/bestof", "payments", "ugc/summary",
                                            "deal_sales_summary"};
  std::vector<std::size_t> atLogin;
  for (const auto& path : figures) atLogin.push_back(sent(kGrill, path));
  ASSERT_EQ(atLogin.front(), 1u) << "the login's summary";

  auto window = [] { return ui::Application::shared().keyWindow(); };
  auto root = [this] { return router_->mtRootViewController(); };
  // The phone's settings (its dashboard's left item) or the tablet's account menu.
  auto openMenu = [&] {
    if (tablet()) {
      auto items = split()->detailContainerViewController()->navigationItem()->rightBarButtonItems();
      ASSERT_FALSE(items.empty());
      ASSERT_TRUE(ui::Interaction::tapBarButtonItem(items.back()));
    } else {
      auto dashboard = phoneDashboard();
      ASSERT_TRUE(dashboard);
      ASSERT_TRUE(ui::Interaction::tapBarButtonItem(dashboard->navigationItem()->leftBarButtonItem()));
    }
    settle(1);
  };
  auto openSettings = [&] {
    openMenu();
    if (tablet()) tapText("Settings");
    settle(1);
  };
  auto closeSettings = [&] {
    tapText("Close");
    settle(1);
    ASSERT_FALSE(root()->presentedViewController()) << "the settings closed";
  };
  openSettings();
  ui::Interaction::layout();
  EXPECT_TRUE(shownWithText(window(), "Harbour Grill")) << "the settings name the grill";
  closeSettings();
  settleRequests();
  std::vector<std::size_t> beforeChange;
  for (const auto& path : figures) beforeChange.push_back(sent(kGrill, path));

  openMenu();
  changeMerchantTo("Harbour Coffee");
  ASSERT_EQ(configuration()->appUser()->merchantLogin()->identifier(), std::optional<std::string>(kCoffee));
  EXPECT_FALSE(root()->presentedViewController()) << "the settings and the selector closed";
  if (tablet()) {
    ASSERT_TRUE(std::dynamic_pointer_cast<MTDashboardViewController>(detail())) << nameOf(detail());
  } else {
    ASSERT_TRUE(phoneDashboard());
  }
  for (std::size_t i = 0; i < figures.size(); ++i) {
    EXPECT_EQ(sent(kCoffee, figures[i]), atLogin[i]) << "after the change, as after the login: " << figures[i];
    EXPECT_EQ(sent(kGrill, figures[i]), beforeChange[i]) << "nothing more for the grill: " << figures[i];
  }
  ui::Interaction::layout();
  EXPECT_FALSE(shownWithText(window(), "Harbour Grill")) << "no screen names the grill";

  openSettings();
  ui::Interaction::layout();
  EXPECT_TRUE(shownWithText(window(), "Harbour Coffee")) << "the settings name the coffee house";
  EXPECT_FALSE(shownWithText(window(), "Harbour Grill"));
  closeSettings();
}

// A typed login of a business in a country where the application may not be used (Café
// Lindenhof with its country set to Israel) shows the country block at once on either idiom, over
// the login screen: no list of businesses, tour or dashboard comes under it (no skip of a tour, no
// answer to the status check's alert), and nothing but the login's token and account, the status
// check and withdrawals reaches the marketplace, this device's push registration least. Its
// button, pressed by the pointer or by the keys, ends the session: the login screen, no tour and
// no block, nothing left waiting to be sent, and nothing of the login left in the secret store.
TEST_P(DashboardAfterLoginTest, TheCountryBlockComesAtOnceAfterALoginInABlockedCountry) {
  struct Case {
    const char* name;
    bool byKeys;
  };
  sandbox().data().update(lindenhofInIsrael);
  pushRegistrationsAsInTheApplication();
  KVConfigurationManager::sharedMananger().setAppCountry(KVCountry::fetchWithIdentifier("IL"));
  auto router = makeRouter(GetParam());
  router->setupInitialApplicationEntryPoint();
  settle();
  // The second login comes after the first one's log-out, on the same screens.
  for (const Case& c : {Case{"by the pointer", false}, Case{"by the keys", true}}) {
    SCOPED_TRACE(c.name);
    settleUntil([] { return ui::Interaction::find("login_email") != nullptr; });
    sandbox().clearRequests();
    ASSERT_NO_FATAL_FAILURE(typeInto("login_email", "inhaber@lindenhof.example"));
    ASSERT_NO_FATAL_FAILURE(typeInto("login_password", "lindenhof-demo"));
    ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("login_button")));

    bool tourSeen = false;
    auto blockUp = [&] {
      tourSeen = tourSeen || ui::Interaction::find("onboarding_skip") != nullptr;
      return KVApplicationBlock::current() == KVApplicationBlock::Kind::country && ui::Interaction::visibleAlert() &&
             ui::Interaction::visibleAlert()->title() == "Application not available";
    };
    // The loop's clock moves as the answers come: the screens' slides end, nothing is pressed.
    settleUntil([&] {
      settle(0.1);
      return blockUp();
    });
    ASSERT_TRUE(blockUp()) << "the block, with nothing answered or skipped; on top: "
                           << nameOf(ui::Interaction::topViewController());
    settleRequests();
    settle(2);
    EXPECT_TRUE(blockUp()) << "it stays";
    EXPECT_FALSE(tourSeen) << "no tour before the block";
    EXPECT_FALSE(ui::Interaction::find("onboarding_skip")) << "nor under it";
    EXPECT_TRUE(ui::Interaction::find("login_email")) << "the block is over the login screen";
    EXPECT_FALSE(phoneDashboard() || split()) << "no dashboard under it";
    EXPECT_EQ(sentBesidesLoginStatusAndWithdrawals(sandbox().requests()), "") << "reached the marketplace";
    ASSERT_FALSE(requestsTo("merchant_accounts/me").empty()) << "the login's account was answered";

    if (c.byKeys) {
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    } else {
      ASSERT_NO_FATAL_FAILURE(tapText("Go to the store"));
    }
    settleUntil([] {
      settle(0.1);
      return ui::Interaction::find("login_email") != nullptr && !KVApplicationBlock::isUp();
    });
    settleRequests();
    settle(2);
    EXPECT_TRUE(ui::Interaction::find("login_email")) << "the login screen";
    EXPECT_FALSE(KVApplicationBlock::isUp());
    EXPECT_EQ(KVRequestDoor::heldCount(), 0u) << "nothing of the login left waiting to go";
    EXPECT_EQ(sentBesidesLoginStatusAndWithdrawals(sandbox().requests()), "")
        << "reached the marketplace at the sign-out";
    // The status check's alert that the block came over is there again, unanswered.
    // A few alerts at most: one that answering brings back again and again ends the loop too.
    for (int answered = 0; answered < 10 && answerAlertLater(); ++answered) settle();
    EXPECT_FALSE(ui::Interaction::visibleAlert()) << nameOf(ui::Interaction::topViewController());
    EXPECT_FALSE(ui::Interaction::find("onboarding_skip")) << "no tour after the log-out";
    EXPECT_FALSE(router->automaticLoginResult().value_or(false)) << "signed out";
    for (const char* key : {kUserTokenStoreKey, kUserNameStoreKey, kUserPasswordStoreKey}) {
      EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(key)) << key;
    }
  }
}

// A start with a login stored by an earlier run, of a business in a country where the
// application may not be used: the block is on top before any screen of the business, on either
// idiom, and nothing but the status check reaches the marketplace (no read of the dashboards, no
// check of the merchant, no marketplace message, no push registration). Its button, pressed by
// the pointer or by the keys, ends the session at the login screen, and what the start asked
// meanwhile goes nowhere. A login stored by an older version, without its business's UUID, is not
// looked up either.
struct StartCase {
  Idiom idiom;
  bool byKeys;
  bool withMerchantUUID = true;
};

class CountryBlockAtStartTest : public DashboardFixture, public ::testing::WithParamInterface<StartCase> {
 protected:
  void SetUp() override {
    DashboardFixture::SetUp();
    MTAccountModules::registerModules();
  }
  void TearDown() override {
    ui::Application::shared().setDelegate(nullptr);
    DashboardFixture::TearDown();
  }

  // The start as main() does it, with what is stored so far.
  void start() {
    ui::Application::shared().setIdiom(GetParam().idiom);
    router_ = MTFeatureRouter::create();
    MTFeatureRouterProtocol::setShared(router_);
    delegate_ = std::make_shared<KVAppDelegate>();
    ui::Application::shared().setDelegate(delegate_);
    ASSERT_TRUE(ui::Application::shared().launch());
    window_ = ui::Application::shared().keyWindow();
    ASSERT_TRUE(window_);
  }

  static bool countryBlockOnTop() {
    auto alert = ui::Interaction::visibleAlert();
    return KVApplicationBlock::current() == KVApplicationBlock::Kind::country && alert &&
           alert->title() == "Application not available";
  }

  std::shared_ptr<KVAppDelegate> delegate_;
};

INSTANTIATE_TEST_SUITE_P(IdiomsAndWays, CountryBlockAtStartTest,
                         ::testing::Values(StartCase{Idiom::Phone, false}, StartCase{Idiom::Phone, true},
                                           StartCase{Idiom::Pad, false}, StartCase{Idiom::Pad, true},
                                           StartCase{Idiom::Phone, false, false}),
                         [](const auto& info) {
                           return std::string(info.param.idiom == Idiom::Pad ? "Tablet" : "Phone") +
                                  (info.param.byKeys ? "ByKeys" : "ByPointer") +
                                  (info.param.withMerchantUUID ? "" : "WithoutBusinessUUID");
                         });

TEST_P(CountryBlockAtStartTest, NothingButTheStatusCheckLeavesAndTheBlockIsOnTop) {
  sandbox().data().update(lindenhofInIsrael);
  StoredLogin lindenhof;
  lindenhof.username = "inhaber@lindenhof.example";
  lindenhof.merchantId = kLindenhof;
  lindenhof.country = "IL";
  lindenhof.withMerchantUUID = GetParam().withMerchantUUID;
  storeLogin(lindenhof);
  pushRegistrationsAsInTheApplication();
  sandbox().clearRequests();

  ASSERT_NO_FATAL_FAILURE(start());
  // The loop's clock moves as the answers come: the screens' slides end, nothing is pressed.
  settleUntil([] {
    settle(0.1);
    return countryBlockOnTop();
  });
  settleRequests();
  settle(5);
  ASSERT_TRUE(countryBlockOnTop()) << "on top: " << nameOf(ui::Interaction::topViewController());
  EXPECT_TRUE(router_->automaticLoginResult().value_or(false)) << "the stored login was restored";
  EXPECT_FALSE(router_->splitViewController()) << "no tablet dashboard under the block";
  auto navigation =
      std::dynamic_pointer_cast<ui::NavigationController>(router_->mtRootViewController()->visibleViewController());
  const auto screens = navigation ? navigation->viewControllers() : std::vector<std::shared_ptr<ui::ViewController>>{};
  for (const auto& screen : screens) {
    EXPECT_FALSE(std::dynamic_pointer_cast<KVDashboardViewController>(screen)) << "a phone dashboard under the block";
  }
  EXPECT_FALSE(requestsTo("groundcontrol").empty()) << "the start asked the status service";
  EXPECT_EQ(sentBesidesLoginStatusAndWithdrawals(sandbox().requests()), "") << "reached the marketplace";
  EXPECT_TRUE(requestsTo("oauth/access_token").empty() && requestsTo("merchant_accounts/me").empty())
      << "the stored login asked nothing of the marketplace";
  EXPECT_EQ(KVRequestDoor::heldCount(), 0u) << "asked of the marketplace, waiting";

  if (GetParam().byKeys) {
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  } else {
    std::shared_ptr<ui::View> button;
    settleUntil([&] {
      ui::Interaction::layout();
      button = shownWithText(window_, "Go to the store");
      return button != nullptr;
    });
    ASSERT_TRUE(button);
    const ui::Rect frame = button->convertRectTo(button->bounds(), nullptr);
    ASSERT_TRUE(ui::Interaction::tapAt({frame.midX(), frame.midY()}));
  }
  settleUntil([] {
    settle(0.1);
    return ui::Interaction::find("login_email") != nullptr && !KVApplicationBlock::isUp();
  });
  settleRequests();
  settle(5);
  EXPECT_TRUE(ui::Interaction::find("login_email")) << "the login screen";
  EXPECT_FALSE(router_->automaticLoginResult().value_or(false)) << "signed out";
  EXPECT_EQ(KVRequestDoor::heldCount(), 0u) << "nothing of the login left waiting to go";
  EXPECT_EQ(sentBesidesLoginStatusAndWithdrawals(sandbox().requests()), "")
      << "reached the marketplace at the sign-out";
}

}  // namespace
}  // namespace dashboard_test
