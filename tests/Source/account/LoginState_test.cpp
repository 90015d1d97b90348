// The login data manager against the sandbox: the two requests of a login, the login-state keys
// written and removed, logout, the automatic login and the country guess.

#include "tests/Source/account/AccountFixture.h"

#include <algorithm>

#include "Source/account/Login/MTLoginInteractor.h"
#include "Source/account/Login/MTLoginError.h"
#include "Source/account/Login/MTLoginUserDO.h"
#include "Source/backend/KVMerchantAPIClient.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"
#include "Source/shell/KVLocalizationManager.h"

namespace account_test {
namespace {

constexpr const char* kStateOwner = "owner@bluedoor.example";
constexpr const char* kStateOwnerPassword = "bluedoor-demo";

// What the login interactor told its presenter of a login.
class LoginOutput : public MTLoginInteractorOutputProtocol {
 public:
  void didAuthorizeUser(const std::shared_ptr<MTLoginUserDO>&) override { authorized = true; }
  void didFailAuthorizeUser(const MTLoginError&, long) override { failed = true; }
  void didResetPassword(const std::string&) override {}
  void didFailResetPassword(const MTLoginError&) override {}
  std::shared_ptr<MTLoginErrorRecovererProtocol> getLoginErrorRecoverer() override { return nullptr; }
  void didVerifyUser() override {}
  void didFailVerifyUser(const MTLoginError&, long) override {}

  bool authorized = false;
  bool failed = false;
};

// The push registration as the interactor drives it: whether this device's registration was
// withdrawn.
class WithdrawalRecorder : public RecordingPushRegistration {
 public:
  using RecordingPushRegistration::RecordingPushRegistration;
  void unregisterForNotificationChannels() override { ++withdrawals; }
  int withdrawals = 0;
};

class LoginStateTest : public AccountFixture {
 protected:
  struct Answer {
    bool done = false;
    std::vector<std::shared_ptr<KVMerchant>> merchants;
    std::optional<foundation::DomainError> error;
  };

  Answer authenticate(const std::string& name, const std::string& password) {
    Answer answer;
    manager_->authenticateUser(name, foundation::Secret(password),
                               [&answer](const auto& merchants, const auto& error) {
                                 answer.merchants = merchants;
                                 answer.error = error;
                                 answer.done = true;
                               });
    EXPECT_TRUE(waitFor([&] { return answer.done; }));
    settle();
    return answer;
  }

  std::size_t accountsRequests() const { return requestsTo("merchant_accounts/me").size(); }

  std::shared_ptr<MTLoginDataManager> manager_ = std::make_shared<MTLoginDataManager>();
};

TEST_F(LoginStateTest, LoginWritesEveryKeyOfTheTableFromTheChosenMerchant) {
  chooseCountry("US");
  // Left over from an earlier login: an override server and a merchant UUID the new one lacks.
  KVBasicStore::setNilString("US_STAGING", kOverrideServerStoreKey);
  auto answer = authenticate(kStateOwner, kStateOwnerPassword);
  ASSERT_FALSE(answer.error);
  ASSERT_EQ(answer.merchants.size(), 1u);
  auto user = configuration()->appUser();
  ASSERT_TRUE(user);
  // The token is stored as soon as the merchant accounts arrive.
  EXPECT_EQ(stored({kUserTokenStoreKey, true}), user->token().value_or("?"));

  auto merchant = answer.merchants.back();
  merchant->setUuid(std::nullopt);
  user->setMerchantLogin(merchant);
  manager_->persistLoginInfo();

  const auto demo = demoUser(kStateOwner);
  const auto state = storedState();
  EXPECT_EQ(state.at(kUserIdStoreKey), sandbox::idText(demo["id"]));
  EXPECT_EQ(state.at(kUserNameStoreKey), kStateOwner);
  EXPECT_EQ(state.at(kUserPasswordStoreKey), kStateOwnerPassword);
  EXPECT_EQ(state.at(kUserTokenStoreKey), user->token().value_or("?"));
  EXPECT_EQ(state.at(kCountryStoreKey), "US");
  EXPECT_EQ(state.at(kMerchantIdStoreKey), "10001");
  EXPECT_EQ(state.at(kMerchantUUIDStoreKey), "<absent>");  // no UUID: the key goes
  EXPECT_EQ(state.at(kMerchantNameStoreKey), merchant->name().value_or("?"));
  EXPECT_EQ(state.at(kUserAccessLevel), "1");
  EXPECT_EQ(state.at(kOverrideServerStoreKey), "<absent>");  // a login without override removes it
  // Written by setup and the place selector, not by the login.
  EXPECT_EQ(state.at(kMerchantPermalinkStoreKey), "<absent>");
  EXPECT_EQ(state.at(kPlaceIdStoreKey), "<absent>");
  expectNoPlainSecrets();
  // Without a UUID the merchant is tracked by its identifier.
  EXPECT_EQ(services::CrashReporter::shared().userIdentifier(), std::optional<std::string>("10001"));
}

// A kill at any moment of a login leaves no new token beside an earlier login's user and
// merchant: the stored login is cleared of the old merchant before the token is written, and
// the chosen merchant reaches the disk before the secrets do, not a second later.
TEST_F(LoginStateTest, TheNewTokenNeverLandsBesideAnEarlierLoginsMerchant) {
  chooseCountry("US");
  KVBasicStore::setNilString("old-user", kUserIdStoreKey);
  KVBasicStore::setNilString("99999", kMerchantIdStoreKey);
  ASSERT_TRUE(foundation::UserDefaults::standard().synchronize());
  bool done = false;
  std::vector<std::shared_ptr<KVMerchant>> merchants;
  manager_->authenticateUser(kStateOwner, foundation::Secret(kStateOwnerPassword), [&](const auto& list, const auto&) {
    merchants = list;
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));  // no time passes on the loop's clock
  ASSERT_TRUE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));
  auto disk = settingsOnDisk();
  EXPECT_FALSE(disk.contains(kMerchantIdStoreKey)) << disk.dump();
  EXPECT_NE(disk.value(kUserIdStoreKey, foundation::Json()), foundation::Json("old-user"));

  ASSERT_FALSE(merchants.empty());
  configuration()->appUser()->setMerchantLogin(merchants.back());
  manager_->persistLoginInfo();
  disk = settingsOnDisk();
  EXPECT_EQ(disk.value(kMerchantIdStoreKey, foundation::Json()), foundation::Json("10001")) << disk.dump();
  EXPECT_EQ(disk.value(kCountryStoreKey, foundation::Json()), foundation::Json("US"));
  expectNoPlainSecrets();
}

// Defaults that cannot be saved (a full disk): the login's persistence fails, writes no secret,
// and leaves the stored login as it was, on disk and for the next save alike.
TEST_F(LoginStateTest, ALoginWhoseDefaultsCannotBeSavedFailsAndLeavesTheStoredLoginAsItWas) {
  chooseCountry("US");
  auto& defaults = foundation::UserDefaults::standard();
  // The token request and the merchant accounts answer; the chosen merchant cannot be saved.
  auto answer = authenticate(kStateOwner, kStateOwnerPassword);
  ASSERT_FALSE(answer.error);
  ASSERT_FALSE(answer.merchants.empty());
  const auto before = storedState();
  const auto diskBefore = settingsOnDisk();
  configuration()->appUser()->setMerchantLogin(answer.merchants.back());
  defaults.setFailWritesForTesting(true);
  EXPECT_FALSE(manager_->persistLoginInfo());
  EXPECT_EQ(storedState(), before) << "nothing of the login stays, in memory or among the secrets";
  defaults.setFailWritesForTesting(false);
  ASSERT_TRUE(defaults.synchronize().ok());
  EXPECT_EQ(settingsOnDisk(), diskBefore);
  EXPECT_EQ(storedState(), before);

  // The first save, of the new user, fails: the earlier login's user and merchant stay, and the
  // new token is not stored beside them.
  KVBasicStore::setNilString("old-user", kUserIdStoreKey);
  KVBasicStore::setNilString("99999", kMerchantIdStoreKey);
  KVBasicStore::setInKeyChainNilString(foundation::Secret("old-token"), kUserTokenStoreKey);
  ASSERT_TRUE(defaults.synchronize().ok());
  const auto earlier = storedState();
  defaults.setFailWritesForTesting(true);
  answer = authenticate(kStateOwner, kStateOwnerPassword);
  ASSERT_TRUE(answer.error);
  EXPECT_EQ(answer.error->localizedDescription(), KVLocalizedString("login_login_not_saved"));
  EXPECT_EQ(storedState(), earlier);
  defaults.setFailWritesForTesting(false);
  ASSERT_TRUE(defaults.synchronize().ok());
  const auto disk = settingsOnDisk();
  EXPECT_EQ(disk.value(kUserIdStoreKey, foundation::Json()), foundation::Json("old-user"));
  EXPECT_EQ(disk.value(kMerchantIdStoreKey, foundation::Json()), foundation::Json("99999"));
}

TEST_F(LoginStateTest, InvalidCredentialsSendNoMerchantRequestAndStoreNothing) {
  chooseCountry("US");
  auto answer = authenticate(kStateOwner, "wrong-password");
  ASSERT_TRUE(answer.error);
  EXPECT_EQ(answer.error->code(), 5000);
  EXPECT_TRUE(answer.merchants.empty());
  EXPECT_EQ(accountsRequests(), 0u);
  EXPECT_FALSE(configuration()->appUser());
  for (const auto& [key, value] : storedState()) EXPECT_EQ(value, "<absent>") << key;
}

TEST_F(LoginStateTest, FailedMerchantRequestAfterTheTokenLeavesNothingHalfStored) {
  chooseCountry("US");
  sandbox().script("GET", "v2/merchant_accounts/me", sandbox::Fault::withStatus(500));
  auto interactor = std::make_shared<MTLoginInteractor>();
  interactor->setDataManager(manager_);
  auto output = std::make_shared<LoginOutput>();
  interactor->setPresenter(output);
  interactor->requestLogin(kStateOwner, foundation::Secret(kStateOwnerPassword));
  settleUntil([&] { return output->failed; });
  EXPECT_EQ(requestsTo("oauth/access_token").size(), 1u);
  EXPECT_EQ(accountsRequests(), 1u);
  EXPECT_FALSE(configuration()->appUser());
  for (const auto& [key, value] : storedState()) EXPECT_EQ(value, "<absent>") << key;
  // The session lost the token the first request installed: a later request has none to send.
  sandbox().clearFaults();
  bool done = false;
  std::optional<foundation::DomainError> error;
  KVAPI::merchantClient()->getMerchantAccounts(kStateOwner, foundation::Secret(kStateOwnerPassword),
                                               [&](const auto&, const auto& e) {
                                                 error = e;
                                                 done = true;
                                               });
  ASSERT_TRUE(waitFor([&] { return done; }));
  ASSERT_TRUE(error) << "a request after the failed login still carried a token";
  // The client refuses to send an authorised request without a token.
  EXPECT_EQ(accountsRequests(), 1u);
}

TEST_F(LoginStateTest, LogoutRemovesTheSecretsAndTheStaffModeAndKeepsTheRest) {
  chooseCountry("US");
  StoredLogin login;
  login.placeId = "501";
  login.staffMode = true;
  storeLogin(login);
  KVBasicStore::setNilString("US_STAGING", kOverrideServerStoreKey);
  KVBasicStore::setNilString("blue-door-bakery", kMerchantPermalinkStoreKey);
  ASSERT_TRUE(manager_->autologin());
  auto user = configuration()->appUser();
  ASSERT_TRUE(user && user->token());
  const auto before = storedState();
  bool cleanedUp = false;
  auto token = foundation::NotificationCenter::defaultCenter().addObserver(
      MTCleanupDeeplinkDataNotification, [&](const foundation::Notification&) { cleanedUp = true; });

  manager_->logout();
  foundation::NotificationCenter::defaultCenter().removeObserver(token);

  const auto after = storedState();
  for (const auto& entry : loginStateKeys()) {
    const bool removed = entry.secret || std::string(entry.key) == kUserStaffMode;
    if (removed) {
      EXPECT_EQ(after.at(entry.key), "<absent>") << entry.key;
    } else {
      EXPECT_EQ(after.at(entry.key), before.at(entry.key)) << entry.key;
    }
  }
  EXPECT_NE(before.at(kPlaceIdStoreKey), "<absent>");
  EXPECT_FALSE(user->token());
  EXPECT_FALSE(user->loginPassword());
  EXPECT_TRUE(cleanedUp);
  EXPECT_EQ(services::CrashReporter::shared().userIdentifier(), std::nullopt);
  // The next start finds no usable login.
  configuration()->setAppUser(nullptr);
  EXPECT_FALSE(manager_->autologin());
}

TEST_F(LoginStateTest, AutologinRestoresTheStoredLoginAndRefusesALegacyToken) {
  storeLogin({});
  EXPECT_TRUE(manager_->autologin());
  EXPECT_EQ(services::CrashReporter::shared().userIdentifier(),
            sandbox().data().merchantWithId("10001")->value("uuid", std::string()));

  // A token of the retired scheme (36 characters), in the secret store and in a plain copy an
  // older version left behind: both go and the automatic login fails.
  configuration()->setAppUser(nullptr);
  const std::string legacy(36, 'a');
  KVBasicStore::setInKeyChainNilString(foundation::Secret(legacy), kUserTokenStoreKey);
  ASSERT_TRUE(foundation::UserDefaults::standard().setObject(kUserTokenStoreKey, foundation::Json(legacy)).ok());
  EXPECT_FALSE(manager_->autologin());
  EXPECT_EQ(stored({kUserTokenStoreKey, true}), "<absent>");
  EXPECT_FALSE(foundation::UserDefaults::standard().object(kUserTokenStoreKey));
}

// A start at the login screen whatever is stored (merchant-app --signed-out) sets the stored
// login aside for a later start: the automatic login restores no one and takes only its country,
// however often it is asked; a failed login leaves every key and secret as it was and withdraws
// no push registration; a login of the run replaces it as any login does, and from then on the
// run is an ordinary one.
TEST_F(LoginStateTest, AStoredLoginSetAsideStaysUntilALoginOfTheRunReplacesIt) {
  StoredLogin login;
  login.placeId = "501";
  login.staffMode = true;
  const std::string storedToken = storeLogin(login);
  ASSERT_TRUE(foundation::UserDefaults::standard().synchronize().ok());
  const auto before = storedState();
  auto push = std::make_shared<WithdrawalRecorder>(log_);
  KVPushRegistrationManagerProtocol::setShared(push);
  KVConfigurationManager::sharedMananger().setStoredLoginSetAside(true);

  for (int start = 0; start < 2; ++start) EXPECT_FALSE(manager_->autologin()) << "asked again, as activation does";
  EXPECT_FALSE(configuration()->appUser());
  ASSERT_TRUE(configuration()->appCountry());
  EXPECT_EQ(configuration()->appCountry()->identifier(), std::optional<std::string>("US"));
  EXPECT_EQ(storedState(), before);

  auto interactor = std::make_shared<MTLoginInteractor>();
  interactor->setDataManager(manager_);
  auto output = std::make_shared<LoginOutput>();
  interactor->setPresenter(output);
  interactor->requestLogin(kStateOwner, foundation::Secret("wrong-password"));
  settleUntil([&] { return output->failed; });
  EXPECT_EQ(storedState(), before);
  EXPECT_EQ(push->withdrawals, 0);
  EXPECT_TRUE(KVConfigurationManager::sharedMananger().storedLoginSetAside());
  EXPECT_FALSE(manager_->autologin());

  constexpr const char* kOther = "manager@harbour.example";
  interactor->requestLogin(kOther, foundation::Secret("harbour-demo"));
  settleUntil([&] { return output->authorized; });
  EXPECT_FALSE(KVConfigurationManager::sharedMananger().storedLoginSetAside());
  const auto after = storedState();
  EXPECT_EQ(after.at(kUserIdStoreKey), sandbox::idText(demoUser(kOther)["id"]));
  EXPECT_EQ(after.at(kUserNameStoreKey), kOther);
  EXPECT_NE(after.at(kUserTokenStoreKey), storedToken);
  EXPECT_EQ(after.at(kUserTokenStoreKey), configuration()->appUser()->token().value_or("?"));
  EXPECT_TRUE(manager_->autologin());
}

// The login that replaces a stored login set aside takes its token out of the secret store before
// its own user and merchant are written, so that a kill before its secrets are written never
// leaves the earlier login's token beside them; and it writes nothing before it has its business.
TEST_F(LoginStateTest, ALoginReplacingASetAsideLoginNeverPairsItsTokenWithTheNewMerchant) {
  // Observers stay for the life of the process: this one looks only while `watching` is set.
  struct Watch {
    bool watching = false;
    std::string asideToken;
    std::vector<std::string> written;  // each login key written, with whether the old token was there
  };
  static const auto watch = std::make_shared<Watch>();
  static const bool observed = [] {
    foundation::UserDefaults::addChangeObserver([](const std::string&, const std::optional<std::string>& key) {
      if (!watch->watching || !key) return;
      const auto& keys = loginStateKeys();
      if (std::none_of(keys.begin(), keys.end(), [&](const StoredKey& entry) { return *key == entry.key; })) return;
      const auto token = KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey);
      const bool aside = token && token->reveal() == watch->asideToken;
      watch->written.push_back(*key + (aside ? " beside the set-aside token" : ""));
    });
    return true;
  }();
  (void)observed;
  *watch = Watch{};
  watch->asideToken = storeLogin({});
  ASSERT_TRUE(foundation::UserDefaults::standard().synchronize().ok());
  KVConfigurationManager::sharedMananger().setStoredLoginSetAside(true);
  EXPECT_FALSE(manager_->autologin());

  watch->watching = true;
  constexpr const char* kOther = "manager@harbour.example";
  auto answer = authenticate(kOther, "harbour-demo");
  ASSERT_FALSE(answer.error);
  ASSERT_FALSE(answer.merchants.empty());
  EXPECT_TRUE(watch->written.empty()) << "written before the business was chosen: " << watch->written.front();
  EXPECT_EQ(stored({kUserTokenStoreKey, true}), watch->asideToken);
  configuration()->appUser()->setMerchantLogin(answer.merchants.back());
  ASSERT_TRUE(manager_->persistLoginInfo());
  watch->watching = false;
  ASSERT_FALSE(watch->written.empty());
  for (const auto& written : watch->written) {
    EXPECT_EQ(written.find("beside"), std::string::npos) << written;
  }
  EXPECT_EQ(stored({kUserTokenStoreKey, true}), configuration()->appUser()->token().value_or("?"));
  EXPECT_EQ(settingsOnDisk().value(kUserIdStoreKey, foundation::Json()), foundation::Json(sandbox::idText(demoUser(kOther)["id"])));
}

TEST_F(LoginStateTest, StoredOverrideServerIsRestoredAndReported) {
  storeLogin({});
  KVBasicStore::setNilString("US_STAGING", kOverrideServerStoreKey);
  ASSERT_TRUE(manager_->autologin());
  ASSERT_TRUE(manager_->overrideServer());
  EXPECT_EQ(manager_->overrideServer()->identifier(), std::optional<std::string>("US_STAGING"));
  auto interactor = std::make_shared<MTLoginInteractor>();
  interactor->setDataManager(manager_);
  EXPECT_TRUE(interactor->isServerOverridden());
}

TEST_F(LoginStateTest, CarrierCodesMapToCatalogueCountries) {
  struct Case {
    std::optional<std::string> code;
    std::optional<std::string> language;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"GB", "en", "UK"},       {"gb", "en", "gb"},          {"CA", "fr", "CA_FR"}, {"CA", "FR", "CA_FR"},
      {"CA", "fr-CA", "CA"},    {"CA", "en", "CA"},          {"CA", std::nullopt, "CA"},
      {"DE", "de", "DE"},       {std::nullopt, "en", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MTLoginDataManager::countryIdentifierForCarrierCode(c.code, c.language), c.expected)
        << c.code.value_or("<none>") << " " << c.language.value_or("<none>");
  }
}

TEST_F(LoginStateTest, CarrierGuessIsOfferedOnceAndNeverStored) {
  MTLoginDataManager::setCarrierCountryCodeProvider([] { return std::optional<std::string>("GB"); });
  auto first = manager_->appCountry();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->identifier(), std::optional<std::string>("UK"));
  EXPECT_FALSE(configuration()->appCountry());
  EXPECT_FALSE(KVBasicStore::stringForKey(kCountryStoreKey));
  // Another data manager shares the once-only guard.
  EXPECT_FALSE(std::make_shared<MTLoginDataManager>()->appCountry());

  manager_->setAppCountryWithIdentifier("NOWHERE");
  EXPECT_FALSE(configuration()->appCountry());
  manager_->setAppCountryWithIdentifier("DE");
  ASSERT_TRUE(configuration()->appCountry());
  EXPECT_EQ(manager_->appCountry()->identifier(), std::optional<std::string>("DE"));
}

TEST_F(LoginStateTest, PasswordResetReachesTheBackEndOfTheCountry) {
  chooseCountry("US");
  bool done = false;
  bool success = false;
  manager_->resetPassword(kStateOwner, [&](bool ok, const auto&) {
    success = ok;
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_TRUE(success);
  const auto data = sandbox().data().snapshot();
  ASSERT_TRUE(data.contains("passwordResetRequests"));
  EXPECT_EQ(data["passwordResetRequests"].back()["email"], kStateOwner);
}

}  // namespace
}  // namespace account_test
