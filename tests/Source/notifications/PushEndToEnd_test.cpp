// The application as it runs: launched with a stored login against the sandbox, it registers
// for pushes, the sandbox's push stream delivers a booking push when a customer sends a request,
// and the merchant sees the banner (foreground) or the local notification (background).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/net/DataTask.h"
#include "platform/net/Session.h"
#include "Source/account/MTAccountModules.h"
#include "Source/backend/KVAPI.h"
#include "Source/backend/KVAPIClientFactory.h"
#include "Source/backend/KVPushAPIClient.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/notifications/KVPopMessageView.h"
#include "Source/notifications/MTNotificationModules.h"
#include "Source/notifications/NotivoManager.h"
#include "Source/notifications/KVPushRegistrationManager.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVAppDelegate.h"
#include "Source/uikit/Alert.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/TextField.h"
#include "sandbox/routes/PushRoutes.h"
#include "tests/Source/notifications/NotificationsFixture.h"

namespace notifications_test {
namespace {

class PushEndToEndTest : public NotificationsFixture {
 protected:
  void SetUp() override {
    NotificationsFixture::SetUp();
    folder_ = std::filesystem::path(testing::TempDir()) / ("push-e2e-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override {
    services::PushService::shared().reset();
    ui::Application::shared().setDelegate(nullptr);
    KVConfigurationManager::sharedMananger().setServerURLOverride(std::nullopt);
    NotivoManagerProtocol::setFactory(nullptr);
    KVMessagesManagerProtocol::setShared(nullptr);
    std::filesystem::remove_all(folder_);
    NotificationsFixture::TearDown();
  }

  // The launch as main() does it, pointed at the sandbox, with the demo login stored.
  void launch(Idiom idiom) {
    storeLogin(StoredLogin{});
    start(idiom);
    // After the automatic login the device registers its channels with the back end.
    ASSERT_TRUE(waitFor([this] { return registeredFor("BOOKING"); }));
    // Pushes count once the application has heard the back end accept it.
    ASSERT_TRUE(waitFor([] { return KVPushRegistrationManagerProtocol::shared().pushesAreForCurrentBusiness(); }));
    // Events the back end sends from here on are past the second of its answer.
    backEndMovesOn();
    ASSERT_TRUE(waitFor([this] { return polling(); }));
  }
  // The launch as main() does it, pointed at the sandbox, with what is stored so far.
  void start(Idiom idiom) {
    ui::Application::shared().setIdiom(idiom);
    KVConfigurationManager::sharedMananger().setServerURLOverride(baseURL());
    router_ = MTFeatureRouter::create();
    MTFeatureRouterProtocol::setShared(router_);
    MTNotificationModules::registerModules();
    // The channels' managers, to see what the push asked of the banner.
    NotivoManagerProtocol::setFactory([this] {
      auto manager = std::make_shared<NotivoManager>();
      notivo_ = manager;
      return manager;
    });
    auto& push = services::PushService::shared();
    push.setTokenFolder(folder_);
    push.setPushHost(baseURL());
    delegate_ = std::make_shared<KVAppDelegate>();
    ui::Application::shared().setDelegate(delegate_);
    ASSERT_TRUE(ui::Application::shared().launch());
    ui::Application::shared().activate();
    window_ = ui::Application::shared().keyWindow();
  }
  std::string merchantUuid() { return sandbox().data().merchantWithId("10001")->value("uuid", ""); }
  bool registeredFor(const std::string& channel) {
    bool found = false;
    const std::string uuid = merchantUuid();  // outside the data's lock
    sandbox().data().read([&](const foundation::Json& data) {
      auto registrations = data.find("pushRegistrations");
      if (registrations == data.end()) return;
      for (const auto& [device, registration] : registrations->items()) {
        if (registration.value("merchantUuid", "") != uuid) continue;
        for (const auto& name : registration["channels"]) found = found || name == channel;
      }
    });
    return found;
  }
  bool polling() {
    const auto token = KVPushRegistrationManager::token();
    return token && sandbox().pushStreams().waiting(*token) == 1;
  }

  // What the launch puts up for the merchant to answer, one at a time: the status check's alert
  // and the marketplace message's pop-up.
  static bool startUpPopUpShown() {
    return ui::Interaction::visibleAlert() || KVMessagesManager::sharedInstance().visiblePopup();
  }
  // Both have come: one is up and the other waits for its turn.
  static bool bothStartUpPopUpsCame() { return startUpPopUpShown() && Alert::numberOfWaitingAlerts() == 1; }
  // Answers the one that is up ("Dismiss", "Not now").
  static bool answerStartUpPopUp() {
    // The one answered before may still be on its way out, the next on its way in (either may
    // lead): a merchant answers the next once it can be pressed.
    for (double waited = 0; waited < 2; waited += 0.05) {
      if (ui::Interaction::visibleAlert() && ui::Interaction::chooseAlertAction(0)) return true;
      auto popup = KVMessagesManager::sharedInstance().visiblePopup();
      if (popup && ui::Interaction::tap(popup->leftButton())) return true;
      settle(0.05);
    }
    return false;
  }
  void answerStartUpPopUps() {
    ASSERT_TRUE(waitFor([] { return bothStartUpPopUpsCame(); }));
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(answerStartUpPopUp());
      settle(1);
    }
    EXPECT_FALSE(startUpPopUpShown());
  }

  // The booking channel's banner.
  std::shared_ptr<InAppNotification> bookingBanner() const {
    auto notivo = notivo_.lock();
    if (!notivo) return nullptr;
    for (const auto& channel : notivo->channels()) {
      if (channel.name == NotivoManager::bookingChannel() && channel.manager) return channel.manager->notificationBanner();
    }
    return nullptr;
  }

  std::filesystem::path folder_;
  std::shared_ptr<KVAppDelegate> delegate_;
  std::weak_ptr<NotivoManager> notivo_;
};

// One login, one registration, on both idioms. A launch with a stored login and no device token
// yet asks for it twice: when the new token arrives, and when the activation's merchant
// information check has read the merchant's features.
class PushRegistrationPerLoginTest : public PushEndToEndTest, public ::testing::WithParamInterface<Idiom> {};

TEST_P(PushRegistrationPerLoginTest, ALoginRestoredAtLaunchRegistersTheDeviceOnce) {
  // The merchant's features stored with the login, as the login module stores them: the check
  // finds them unchanged, so both ask for the same channels.
  KVBasicStore::setNilObject(foundation::Json(true), kMerchantBookingsEnabled);
  launch(GetParam());
  // The activation's check: the merchant's accounts, then their features, each answered.
  ASSERT_TRUE(waitFor([this] {
    return !requestsTo("merchant_accounts/me").empty() && !requestsTo("/features").empty() &&
           net::DataTask::awaitedTaskCount() == 0;
  }));
  settle();
  ASSERT_TRUE(waitFor([] { return net::DataTask::awaitedTaskCount() == 0; }));
  const auto registrations = requestsTo("/registration");
  std::string sent;
  for (const auto& request : registrations) sent += request.method + " " + request.path + " " + request.body + "\n";
  EXPECT_EQ(registrations.size(), 1u) << sent;
  for (const auto& request : registrations) EXPECT_EQ(request.method, "POST") << request.path << " " << request.body;
  EXPECT_TRUE(registeredFor("BOOKING"));
}

// A login typed on the login screen registers once, also when the window is minimised and
// restored afterwards (the activation's merchant information check then reads the merchant's
// features again and asks for the same registration).
TEST_P(PushRegistrationPerLoginTest, ATypedLoginRegistersTheDeviceOnce) {
  MTAccountModules::registerModules();
  // The country was chosen on an earlier start.
  KVBasicStore::setNilString(std::string("US"), kCountryStoreKey);
  start(GetParam());
  KVConfigurationManager::sharedMananger().setAppCountry(KVCountry::fetchWithIdentifier("US"));
  auto typeInto = [](const std::string& field, const std::string& text) {
    auto input = std::dynamic_pointer_cast<ui::TextField>(ui::Interaction::find(field));
    ASSERT_TRUE(input) << field;
    ASSERT_TRUE(ui::Interaction::tap(input));
    ASSERT_TRUE(ui::Interaction::type(text));
  };
  // Whatever comes up (the status check's alert, the marketplace message, the tablet's tour) is
  // answered, as a person does.
  auto answerWhatShows = [] {
    if (ui::Interaction::visibleAlert()) return ui::Interaction::chooseAlertAction(0);
    if (auto skip = ui::Interaction::find("onboarding_skip")) return ui::Interaction::tap(skip);
    if (auto popup = KVMessagesManager::sharedInstance().visiblePopup()) return ui::Interaction::tap(popup->leftButton());
    return false;
  };
  ASSERT_TRUE(waitFor([] { return ui::Interaction::find("login_email") != nullptr; }));
  settle(1);
  for (int answered = 0; answered < 10 && answerWhatShows(); ++answered) settle(1);
  typeInto("login_email", "owner@bluedoor.example");
  typeInto("login_password", "bluedoor-demo");
  ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("login_button")));
  auto loggedIn = [this] { return router_->automaticLoginResult().value_or(false); };
  for (int round = 0; round < 60 && !(loggedIn() && registeredFor("BOOKING")); ++round) {
    waitFor([] { return net::DataTask::awaitedTaskCount() == 0; });
    settle(0.5);
    answerWhatShows();
  }
  ASSERT_TRUE(loggedIn());
  ASSERT_TRUE(waitFor([this] { return registeredFor("BOOKING") && net::DataTask::awaitedTaskCount() == 0; }));
  const std::size_t checks = requestsTo("merchant_accounts/me").size();
  ui::Application::shared().enterBackground();
  settle(1);
  ui::Application::shared().enterForeground();
  ASSERT_TRUE(waitFor([&] {
    return requestsTo("merchant_accounts/me").size() > checks && net::DataTask::awaitedTaskCount() == 0;
  }));
  settle();
  ASSERT_TRUE(waitFor([] { return net::DataTask::awaitedTaskCount() == 0; }));
  const auto registrations = requestsTo("/registration");
  EXPECT_EQ(registrations.size(), 1u);
  for (const auto& request : registrations) EXPECT_EQ(request.method, "POST") << request.path << " " << request.body;
}

INSTANTIATE_TEST_SUITE_P(Idioms, PushRegistrationPerLoginTest, ::testing::Values(Idiom::Phone, Idiom::Pad));

// A first login typed on the login screen registers this device as soon as the business's
// features are answered, whatever the setup presents next: on the tablet while the first-login
// tour is still up, not once it is skipped (payments sent meanwhile would never reach this
// device). Sent by the login button and by Return.
struct FirstLoginCase {
  const char* name;
  Idiom idiom;
  bool byReturn;
};

class RegistrationBeforeTheTourTest : public PushEndToEndTest, public testing::WithParamInterface<FirstLoginCase> {};

TEST_P(RegistrationBeforeTheTourTest, TheRegistrationGoesWhileTheTourIsUp) {
  const FirstLoginCase c = GetParam();
  MTAccountModules::registerModules();
  KVBasicStore::setNilString(std::string("US"), kCountryStoreKey);
  start(c.idiom);
  KVConfigurationManager::sharedMananger().setAppCountry(KVCountry::fetchWithIdentifier("US"));
  // The start's pop-ups answered as a person does; the tour is left up.
  auto answerPopUps = [] {
    if (ui::Interaction::visibleAlert()) return ui::Interaction::chooseAlertAction(0);
    if (auto popup = KVMessagesManager::sharedInstance().visiblePopup()) return ui::Interaction::tap(popup->leftButton());
    return false;
  };
  ASSERT_TRUE(waitFor([] { return ui::Interaction::find("login_email") != nullptr; }));
  settle(1);
  for (int answered = 0; answered < 5 && answerPopUps(); ++answered) settle(1);
  for (const auto& [field, text] : {std::pair{"login_email", "owner@bluedoor.example"},
                                    std::pair{"login_password", "bluedoor-demo"}}) {
    auto input = std::dynamic_pointer_cast<ui::TextField>(ui::Interaction::find(field));
    ASSERT_TRUE(input) << field;
    ASSERT_TRUE(ui::Interaction::tap(input));
    ASSERT_TRUE(ui::Interaction::type(text));
  }
  if (c.byReturn) {
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  } else {
    ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("login_button")));
  }
  const std::string features = "v2/merchants/" + merchantUuid() + "/features";
  ASSERT_TRUE(waitFor([&] { return !sandbox().requests("GET", features).empty() && net::DataTask::awaitedTaskCount() == 0; }))
      << "the business's features were never asked";
  const auto tourUp = [] { return ui::Interaction::find("onboarding_skip") != nullptr; };
  for (int round = 0; round < 20 && !(c.idiom == Idiom::Pad ? tourUp() : registeredFor("PAYMENT")); ++round) {
    settle(0.5);
    answerPopUps();
    waitFor([] { return net::DataTask::awaitedTaskCount() == 0; });
  }
  if (c.idiom == Idiom::Pad) {
    ASSERT_TRUE(tourUp()) << "the first-login tour never came";
  }
  EXPECT_TRUE(registeredFor("PAYMENT")) << "the registration waits for what the setup presents next";
  EXPECT_EQ(requestsTo("/registration").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    BothIdioms, RegistrationBeforeTheTourTest,
    testing::Values(FirstLoginCase{"PhoneByButton", Idiom::Phone, false}, FirstLoginCase{"PhoneByReturn", Idiom::Phone, true},
                    FirstLoginCase{"TabletByButton", Idiom::Pad, false}, FirstLoginCase{"TabletByReturn", Idiom::Pad, true}),
    [](const testing::TestParamInfo<FirstLoginCase>& info) { return std::string(info.param.name); });

// A business an earlier run left without its withdrawal answered: the start sends it as soon as
// the settings are read, once, with the token of the login that left, and the back end lets the
// device go; the stored login's business is registered beside it (businesses never wait for each
// other, so the two may reach the back end in either order).
TEST_F(PushEndToEndTest, TheStartWithdrawsTheBusinessesEarlierRunsLeft) {
  const auto harbour = sandbox().data().merchantWithId("10003").value_or(foundation::Json::object());
  const std::string harbourUuid = harbour.value("uuid", "");
  const std::string device = KVAPIClientFactory::kv_currentDeviceId().value_or("");
  const std::string leftLogin = sandbox().issueToken(demoUser("manager@harbour.example"));
  const std::string key = "0/US/" + harbourUuid + "/" + device;
  sandbox().data().update([&](foundation::Json& data) {
    data["pushRegistrations"][harbourUuid + "/" + device] = {
        {"merchantUuid", harbourUuid}, {"deviceToken", "c0ffee"}, {"appVersion", "v1"}, {"locale", "en"},
        {"channels", {"PAYMENT"}}};
  });
  const foundation::Json record = {
      {key,
       {{"platform", 0}, {"deployment", 0}, {"countryCode", "US"}, {"merchantUUID", harbourUuid}, {"deviceId", device},
        {"clientId", KVAPI::pushClient()->clientId().value_or("")}, {"baseURL", baseURL()}, {"deviceToken", "c0ffee"},
        {"authorization", leftLogin}, {"state", "withdraw"}}}};
  ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(foundation::Secret(record.dump()), kPushRegistrationRecordStoreKey));
  sandbox().clearRequests();

  launch(Idiom::Phone);
  // The registrations heard, per business: the withdrawal with the login that left, and the
  // stored login's registration.
  const auto heardFor = [&device](const std::string& merchant) {
    std::vector<sandbox::RecordedRequest> heard;
    for (const auto& request : sandbox().requests()) {
      if (request.path == "v2/merchants/" + merchant + "/mobile/devices/" + device + "/registration") {
        heard.push_back(request);
      }
    }
    return heard;
  };
  ASSERT_TRUE(waitFor([&] { return heardFor(harbourUuid).size() == 1 && net::DataTask::awaitedTaskCount() == 0; }));
  const auto withdrawal = heardFor(harbourUuid).front();
  EXPECT_EQ(withdrawal.header("Authorization"), "OAuth " + leftLogin);
  EXPECT_EQ(foundation::Json::parse(withdrawal.body, nullptr, false).value("channels", "?"), "");
  ASSERT_FALSE(heardFor(merchantUuid()).empty()) << "the stored login's business was not registered";
  EXPECT_NE(foundation::Json::parse(heardFor(merchantUuid()).back().body, nullptr, false).value("channels", ""), "");
  sandbox().data().read([&](const foundation::Json& data) {
    EXPECT_FALSE(data["pushRegistrations"].contains(harbourUuid + "/" + device)) << "still registered for Harbour";
  });
  const auto kept = KVPushRegistrationManager::record();
  EXPECT_FALSE(kept.contains(key));
  EXPECT_EQ(kept.size(), 1u) << "the stored login's business, registered";
}

TEST_F(PushEndToEndTest, ANewBookingRequestShowsTheBannerInTheForegroundAndANotificationInTheBackground) {
  launch(Idiom::Pad);
  answerStartUpPopUps();
  ASSERT_EQ(sandbox::emitDemoEvent(sandbox(), merchantUuid(), "BOOKING"), 1);
  ASSERT_TRUE(waitFor([this] { return !banners().empty(); }));
  EXPECT_EQ(banners()[0]->title(), PushManager::localized("bookings_message_title_new"));
  // The pending requests of the demo data and the new one.
  EXPECT_EQ(KVBasicStore::numberForKey(kPendingBookingsCount), 8);
  settle(InAppNotification::kSlideDuration);
  render("e2e-pad-banner");

  // The banner's tap opens the booking screen.
  if (auto merchant = currentMerchant()) merchant->setDashboardInfo(KVDashboardInfo::createEntity());
  ASSERT_TRUE(ui::Interaction::tap(banners()[0]->actionButton()));
  settle();
  EXPECT_EQ(nameOf(router_->activeModalViewController()), "MTBookingViewController");
  settle(InAppNotification::kAutohideDelay);

  // In the background the next request comes as a local notification.
  ui::Application::shared().enterBackground();
  ASSERT_TRUE(waitFor([this] { return polling(); }));
  ASSERT_EQ(sandbox::emitDemoEvent(sandbox(), merchantUuid(), "BOOKING"), 1);
  ASSERT_TRUE(waitFor([] { return !center().presented().empty(); }));
  const auto& shown = center().presented().back();
  EXPECT_EQ(shown.alertBody, KVFormat::format(PushManager::localized("bookings_message_message_pendings"), {"9"}));
  EXPECT_EQ(shown.userInfo, (foundation::Json{{"channel", "BOOKING"}}));
  // Opening it brings the merchant to the bookings (refreshed, as the screen is open).
  ui::Application::shared().enterForeground();
  ui::Application::shared().activate();
  EXPECT_TRUE(center().tap(center().presented().size() - 1));
  settle();
  EXPECT_EQ(nameOf(router_->activeModalViewController()), "MTBookingViewController");
}

// The server closes kept-alive connections it found idle while the application waited for a
// push, and the client may not notice before it sends on one; the booking push's request must
// still reach the server, or no banner shows.
TEST_F(PushEndToEndTest, TheBookingPushIsShownWhenTheKeptConnectionsWereClosedMeanwhile) {
  launch(Idiom::Pad);
  answerStartUpPopUps();
  // Connections kept open at once, as after the dashboard's first requests.
  constexpr int kKept = 10;
  int answered = 0;
  auto session = std::make_shared<net::Session>(foundation::Url::parse(baseURL()));
  std::vector<std::shared_ptr<net::DataTask>> tasks;
  for (int i = 0; i < kKept; ++i) {
    tasks.push_back(session->dataTask(net::Request(baseURL() + "mx/v1/mobile/groundcontrol?client_id=x", "GET"),
                                      [&answered](const auto&, auto, auto, auto) { ++answered; }));
    tasks.back()->resume();
  }
  ASSERT_TRUE(waitFor([&answered] { return answered == kKept; }));
  // Every kept connection the request goes out on turns out closed.
  const std::string path = "v2/merchants/" + merchantUuid() + "/booking/reservation_requests";
  sandbox().script("GET", path, sandbox::Fault::dropKeptAlive(), -1);
  ASSERT_EQ(sandbox::emitDemoEvent(sandbox(), merchantUuid(), "BOOKING"), 1);
  ASSERT_TRUE(waitFor([this] { return !banners().empty(); }));
  EXPECT_EQ(banners()[0]->title(), PushManager::localized("bookings_message_title_new"));
  EXPECT_EQ(KVBasicStore::numberForKey(kPendingBookingsCount), 8);
  // Answered on a new connection after the tries on kept ones.
  EXPECT_GE(sandbox().requests("GET", path).size(), 2u);
  sandbox().clearFaults();
}

// A booking request that comes while the launch's alert and pop-up are still up: its banner
// waits behind them (one after the other) and slides in once the last has been answered, for
// its full 3 s; nothing more is asked of the back end for it.
class HeldBookingBannerTest : public PushEndToEndTest, public testing::WithParamInterface<Idiom> {};

TEST_P(HeldBookingBannerTest, ShowsOnceTheStartUpPopUpsAreAnswered) {
  launch(GetParam());
  ASSERT_TRUE(waitFor([] { return bothStartUpPopUpsCame(); }));
  const std::string path = "v2/merchants/" + merchantUuid() + "/booking/reservation_requests";
  const auto before = sandbox().requests("GET", path).size();
  ASSERT_EQ(sandbox::emitDemoEvent(sandbox(), merchantUuid(), "BOOKING"), 1);
  // The pending requests answered, the banner is asked for.
  ASSERT_TRUE(waitFor([this] { return bookingBanner() && bookingBanner()->notificationVisible(); }));
  settle(InAppNotification::kAutohideDelay + 1);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(startUpPopUpShown());
    EXPECT_TRUE(banners().empty()) << "held while the merchant answers what the launch put up";
    ASSERT_TRUE(answerStartUpPopUp());
    settle(0.1);
  }
  settle(1);
  EXPECT_FALSE(startUpPopUpShown());
  ASSERT_EQ(banners().size(), 1u) << "shown once nothing covers it";
  EXPECT_EQ(banners()[0]->title(), PushManager::localized("bookings_message_title_new"));
  settle(InAppNotification::kAutohideDelay - 1.2);
  EXPECT_EQ(banners().size(), 1u) << "seen for its whole time";
  settle(1);
  EXPECT_TRUE(banners().empty());
  EXPECT_EQ(sandbox().requests("GET", path).size(), before + 1) << "the push's one request";
}

INSTANTIATE_TEST_SUITE_P(BothIdioms, HeldBookingBannerTest, testing::Values(Idiom::Phone, Idiom::Pad),
                         [](const testing::TestParamInfo<Idiom>& info) {
                           return std::string(info.param == Idiom::Phone ? "Phone" : "Tablet");
                         });

}  // namespace
}  // namespace notifications_test
