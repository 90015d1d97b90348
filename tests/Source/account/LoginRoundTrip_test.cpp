// The whole way through the router, as a person goes: pick a country in the list, log in with
// the sandbox's demo merchant, sign out, log in again.

#include "tests/Source/account/AccountFixture.h"

#include "Source/account/CountrySelector/MTCountrySelectorViewController.h"
#include "Source/account/Login/MTLoginViewController.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "platform/foundation/Collator.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/DataTask.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace account_test {
namespace {

class LoginRoundTripTest : public AccountFixture, public ::testing::WithParamInterface<Idiom> {
 protected:
  void logIn(const std::shared_ptr<MTLoginViewController>& screen) {
    typeInto(screen->emailTextField(), "owner@bluedoor.example");
    typeInto(screen->passwordTextField(), "bluedoor-demo");
    ASSERT_TRUE(screen->loginButton()->isEnabled());
    const auto features = requestsTo("/features").size();
    ASSERT_TRUE(ui::Interaction::tap(screen->loginButton()));
    {
      SCOPED_TRACE("waiting for setup");
      ASSERT_NO_FATAL_FAILURE(settleUntil([&] { return requestsTo("/features").size() > features; }));
    }
    // The router takes over once the setup run has finished (after the tour on the tablet).
    ASSERT_NO_FATAL_FAILURE(skipTourAfterLogin());
    ASSERT_NO_FATAL_FAILURE(settleUntil([this] { return router_->automaticLoginResult().value_or(false); }));
    settle();
    EXPECT_FALSE(loginScreen());
    // The status check's suggested update may come after the finish: answered "later", as the
    // merchant would, or it stays over the next screens (the login screen after a sign-out too).
    ASSERT_NO_FATAL_FAILURE(settleUntil([] { return net::DataTask::awaitedTaskCount() == 0; }));
    if (auto alert = ui::Interaction::visibleAlert()) {
      for (std::size_t i = 0; i < alert->actions().size(); ++i) {
        if (alert->actions()[i]->style() == ui::AlertActionStyle::Cancel) {
          EXPECT_TRUE(ui::Interaction::chooseAlertAction(i));
          break;
        }
      }
      settle();
    }
  }

  // What a new process starts from: the settings and secrets as the disk holds them, an empty
  // object store, the configuration read from its file, no stored login set aside.
  void startAgain() {
    finishRequestsInFlight();
    foundation::UserDefaults::resetStandardForTesting();
    foundation::Keychain::resetStandardForTesting();
    KVModel::cleanUp();
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
    auto& manager = KVConfigurationManager::sharedMananger();
    manager.setStoredLoginSetAside(false);
    manager.setConfiguration(nullptr);
    manager.loadUserDefaultsFromFile();
    ASSERT_TRUE(manager.configuration());
    KVAPI::refreshConfiguration();
  }
};

INSTANTIATE_TEST_SUITE_P(Idioms, LoginRoundTripTest, ::testing::Values(Idiom::Phone, Idiom::Pad),
                         [](const auto& info) { return info.param == Idiom::Pad ? "Tablet" : "Phone"; });

TEST_P(LoginRoundTripTest, PickACountryLogInSignOutLogInAgain) {
  auto router = makeRouter(GetParam());
  router->setupInitialApplicationEntryPoint();
  settle();
  auto screen = loginScreen();
  ASSERT_TRUE(screen);

  // The country list: sorted by shown name regardless of case and accents, nothing ticked yet.
  ASSERT_TRUE(ui::Interaction::tap(screen->countryTextField()));
  settle();
  auto list = std::dynamic_pointer_cast<MTCountrySelectorViewController>(ui::Interaction::topViewController());
  if (!list && ui::Interaction::topViewController()) {
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(ui::Interaction::topViewController())) {
      list = std::dynamic_pointer_cast<MTCountrySelectorViewController>(navigation->viewControllers().front());
    }
  }
  ASSERT_TRUE(list) << "no country list";
  // For a look (not compared): MC_ACCOUNT_PNG_DIR=/tmp/account writes the list as shown.
  if (const char* dir = std::getenv("MC_ACCOUNT_PNG_DIR")) {
    ui::Interaction::layout();
    auto image = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(image);
    image->writePNG(std::string(dir) + (GetParam() == Idiom::Pad ? "/tablet" : "/phone") + "-country-list.png");
  }
  auto table = list->tableView();
  std::vector<std::string> names;
  for (int i = 0; i < table->numberOfRows(0); ++i) {
    table->scrollToRow({0, i}, ui::TableViewScrollPosition::None, false);
    auto cell = table->cellForRow({0, i});
    ASSERT_TRUE(cell);
    names.push_back(cell->textLabel()->text());
  }
  ASSERT_FALSE(names.empty());
  for (std::size_t i = 1; i < names.size(); ++i) {
    EXPECT_LE(foundation::Collator::compareCaseDiacriticInsensitive(names[i - 1], names[i]), 0);
  }
  std::size_t us = 0;
  while (us < names.size() && names[us] != "United States") ++us;
  ASSERT_LT(us, names.size());
  table->tapRow(ui::IndexPath::forRow(static_cast<int>(us), 0));
  settle();
  EXPECT_EQ(screen->countryTextField()->text(), "United States");
  EXPECT_FALSE(screen->presentedViewController());

  ASSERT_NO_FATAL_FAILURE(logIn(screen));
  EXPECT_TRUE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));

  // Sign out: the secrets go, the login screen is back with the country still chosen.
  MTNotificationManager::postUserDidSignOutNotification();
  settle();
  EXPECT_EQ(router_->automaticLoginResult(), std::optional<bool>(false));
  screen = loginScreen();
  ASSERT_TRUE(screen);
  EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));
  EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(kUserPasswordStoreKey));
  EXPECT_EQ(screen->countryTextField()->text(), "United States");

  ASSERT_NO_FATAL_FAILURE(logIn(screen));
  EXPECT_TRUE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));
  EXPECT_EQ(requestsTo("oauth/access_token").size(), 2u);
}

// A login whose defaults cannot be saved (a full disk) is no login: the merchant is told so, the
// login screen stays, and the stored login is as it was.
TEST_P(LoginRoundTripTest, ALoginThatCannotBeSavedSaysSoAndStoresNothing) {
  chooseCountry("US");
  KVBasicStore::setNilString("old-user", kUserIdStoreKey);
  KVBasicStore::setNilString("99999", kMerchantIdStoreKey);
  auto& defaults = foundation::UserDefaults::standard();
  ASSERT_TRUE(defaults.synchronize().ok());
  auto router = makeRouter(GetParam());
  router->setupInitialApplicationEntryPoint();
  settle();
  auto screen = loginScreen();
  ASSERT_TRUE(screen);
  defaults.setFailWritesForTesting(true);
  typeInto(screen->emailTextField(), "owner@bluedoor.example");
  typeInto(screen->passwordTextField(), "bluedoor-demo");
  ASSERT_TRUE(ui::Interaction::tap(screen->loginButton()));
  ASSERT_NO_FATAL_FAILURE(settleUntil([] { return ui::Interaction::visibleAlert() != nullptr; }));
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_NE((alert->alertTitle().value_or("") + " " + alert->message().value_or("")).find("could not be saved"),
            std::string::npos)
      << alert->alertTitle().value_or("") << " / " << alert->message().value_or("");
  EXPECT_TRUE(loginScreen());
  EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));
  EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(kUserNameStoreKey));
  defaults.setFailWritesForTesting(false);
  ASSERT_TRUE(defaults.synchronize().ok());
  EXPECT_EQ(defaults.string(kUserIdStoreKey), "old-user");
  EXPECT_EQ(defaults.string(kMerchantIdStoreKey), "99999");
}

// A start at the login screen (merchant-app --signed-out) over a stored login, then a login
// typed there that fails after its token was issued: the stored login stays for the next start,
// its defaults and secrets as they were on disk, with nothing of the attempt among the secrets,
// and a plain start after it restores it.
TEST_P(LoginRoundTripTest, AFailedLoginOfASignedOutStartLeavesTheStoredLoginForTheNextStart) {
  struct Case {
    const char* what;
    const char* username;
    const char* password;
    bool accountsFail;  // the merchant accounts are answered 500
    bool saveFails;     // the defaults cannot reach the disk
  };
  const std::vector<Case> cases = {
      {"an account without a business", "applicant@newshop.example", "newshop-demo", false, false},
      {"the accounts answered 500", "manager@harbour.example", "harbour-demo", true, false},
      {"a login that cannot be saved", "manager@harbour.example", "harbour-demo", false, true},
  };
  auto& defaults = foundation::UserDefaults::standard();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(defaults.removeAll());
    ASSERT_TRUE(foundation::Keychain::standard().removeAll());
    sandbox().reset();
    ASSERT_NO_FATAL_FAILURE(startAgain());
    const std::string storedToken = storeLogin({});
    ASSERT_TRUE(defaults.synchronize().ok());
    const auto before = storedState();
    const auto diskBefore = loginDefaultsOnDisk();
    const auto secretsBefore = secretsOnDisk();

    // As main() does for --signed-out, before the launch.
    KVConfigurationManager::sharedMananger().setStoredLoginSetAside(true);
    makeRouter(GetParam())->setupInitialApplicationEntryPoint();
    settle();
    auto screen = loginScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->countryTextField()->text(), "United States") << "the stored login's country";
    if (c.accountsFail) sandbox().script("GET", "v2/merchant_accounts/me", sandbox::Fault::withStatus(500));
    typeInto(screen->emailTextField(), c.username);
    typeInto(screen->passwordTextField(), c.password);
    defaults.setFailWritesForTesting(c.saveFails);
    ASSERT_TRUE(ui::Interaction::tap(screen->loginButton()));
    ASSERT_NO_FATAL_FAILURE(settleUntil([] { return ui::Interaction::visibleAlert() != nullptr; }));
    defaults.setFailWritesForTesting(false);
    EXPECT_EQ(requestsTo("oauth/access_token").size(), 1u);
    EXPECT_EQ(requestsTo("merchant_accounts/me").size(), 1u);
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert) << "the failed login told nothing";
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(alert->actions().size() - 1));
    settle();
    EXPECT_TRUE(loginScreen());
    EXPECT_TRUE(KVConfigurationManager::sharedMananger().storedLoginSetAside());

    EXPECT_EQ(storedState(), before);
    ASSERT_TRUE(defaults.synchronize().ok());
    EXPECT_EQ(loginDefaultsOnDisk(), diskBefore);
    EXPECT_EQ(secretsOnDisk(), secretsBefore) << "the secret store, byte for byte";

    // The next start, without the option, restores the login stored before.
    window_.reset();
    router_.reset();
    ASSERT_NO_FATAL_FAILURE(startAgain());
    makeRouter(GetParam())->setupInitialApplicationEntryPoint();
    settle();
    EXPECT_EQ(router_->automaticLoginResult(), std::optional<bool>(true));
    EXPECT_TRUE(router_->loginRestored());
    EXPECT_FALSE(loginScreen());
    auto user = configuration()->appUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->identifier(), std::optional<std::string>(sandbox::idText(demoUser("owner@bluedoor.example")["id"])));
    EXPECT_EQ(user->token(), std::optional<std::string>(storedToken));
    ASSERT_TRUE(user->merchantLogin());
    EXPECT_EQ(user->merchantLogin()->identifier(), std::optional<std::string>("10001"));
    window_.reset();
    router_.reset();
  }
}

}  // namespace
}  // namespace account_test
