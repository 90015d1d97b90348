/*
 * Tests how the shared configuration manager rebuilds a login from stored values, judges the
 * user's role and keeps settings and choices. The login tests store a login with storeLogin(),
 * change single stored keys, call autologin() and compare its answer with the user, merchant,
 * country and override server then held in memory. User defaults, keychain, model store and
 * manager are shared by the whole process, so a table that stores one login per row empties the
 * stores before each row. The order matters there: a new model store, then the defaults file, then
 * the stored login, then autologin().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/Source/shell/services/ShellServicesFixture.h"

namespace {

class KVConfigurationManagerTest : public ShellServicesFixture {
 protected:
  static KVConfigurationManager& manager() { return KVConfigurationManager::sharedMananger(); }
  // Looks in the keychain and in the plain user defaults, as a token can lie in either; false
  // means that it is gone from both.
  static bool hasStoredToken() {
    return KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey).has_value() ||
           foundation::UserDefaults::standard().object(kUserTokenStoreKey).has_value();
  }
  // Reads the token from the API's session manager, not from the user, so a test can tell that the
  // session itself received it. No session and a session without a token both give nullopt.
  static std::optional<std::string> sessionToken() {
    const auto& session = KVAPI::sharedInstance().factory().sessionManager();
    const auto token = session ? session->oAuthToken() : std::nullopt;
    return token ? std::optional<std::string>(token->reveal()) : std::nullopt;
  }
};

TEST_F(KVConfigurationManagerTest, LoadsTheDefaultsFileWithTheServerOverride) {
  ASSERT_TRUE(configuration());
  EXPECT_EQ(configuration()->client_id(), "merchant-companion-linux");
  EXPECT_EQ(KVConfiguration::findAll().size(), 1u);
  const auto us = KVCountry::fetchWithIdentifier(std::string("US"));
  ASSERT_TRUE(us && us->server());
  EXPECT_EQ(us->server()->identifier(), "US");
  // The override has to reach each server record, not just the one for the US checked above; the
  // streamed identifier names the server that differs.
  for (const auto& server : KVServer::findAll()) EXPECT_EQ(server->url(), baseURL()) << *server->identifier();
}

TEST_F(KVConfigurationManagerTest, AutomaticLoginRebuildsTheStoredLogin) {
  // `answer` is what autologin() returns; the next three flags are what it leaves in memory, and
  // the last is whether a token is still stored. They are separate because a refused login can
  // still leave a user and a merchant behind.
  struct Case {
    const char* what;
    std::function<void(ShellServicesFixture&)> store;
    bool answer;
    bool user;
    bool merchant;
    bool token;
    bool tokenStaysStored;
  };
  const std::vector<Case> cases = {
      {"fresh install", [](ShellServicesFixture&) {}, false, false, false, false, false},
      {"user, merchant, country and token",
       [](ShellServicesFixture& f) { f.storeLogin({}); }, true, true, true, true, true},
      {"user without merchant",
       [](ShellServicesFixture& f) {
         f.storeLogin({});
         // Clears one key of an otherwise full login. The user is still rebuilt, but gets no
         // token, while the stored one stays: the user's token is set only in the row where
         // merchant and country are stored too.
         KVBasicStore::setNilString(std::optional<std::string>(), kMerchantIdStoreKey);
       },
       false, true, false, false, true},
      {"user and merchant without country",
       [](ShellServicesFixture& f) {
         f.storeLogin({});
         KVBasicStore::setNilString(std::optional<std::string>(), kCountryStoreKey);
       },
       false, true, true, false, true},
      {"no token stored",
       [](ShellServicesFixture& f) {
         f.storeLogin({});
         KVBasicStore::setInKeyChainNilString(std::nullopt, kUserTokenStoreKey);
       },
       false, true, true, false, false},
      {"a legacy token of 36 characters",
       [](ShellServicesFixture& f) {
         StoredLogin login;
         // Counts 8+4+4+4+12 characters and 4 hyphens, so 36. Such a token leaves no user or
         // merchant in memory, though their other stored values are there, and is itself removed
         // from the store.
         login.token = "6a1f0c3e-2b4d-4e5f-8a9b-0c1d2e3f4a5b";
         f.storeLogin(login);
       },
       false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // What an earlier row stored or built would otherwise decide this row's result. The defaults
    // file is loaded after the new model store is set up, because the configuration and the
    // countries have to exist in that store when autologin() looks for them.
    ASSERT_TRUE(foundation::UserDefaults::standard().removeAll());
    ASSERT_TRUE(foundation::Keychain::standard().removeAll());
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
    manager().loadUserDefaultsFromFile();
    c.store(*this);

    EXPECT_EQ(manager().autologin(), c.answer);
    const auto user = configuration()->appUser();
    EXPECT_EQ(user != nullptr, c.user);
    // Counting the records as well as checking the pointer catches a user that was created but not
    // attached to the configuration.
    EXPECT_EQ(KVUser::findAll().size(), c.user ? 1u : 0u);
    EXPECT_EQ(KVMerchant::findAll().size(), c.merchant ? 1u : 0u);
    EXPECT_EQ(user && user->token().has_value(), c.token);
    EXPECT_EQ(hasStoredToken(), c.tokenStaysStored);
  }
}

TEST_F(KVConfigurationManagerTest, AFullLoginIsRestoredWithPlaceCountryAndSession) {
  StoredLogin login;
  login.placeId = "77";
  login.staffMode = true;
  const std::string token = storeLogin(login);
  // Differs from the login's country, US, so the check below shows that the override server comes
  // from its own key and not from the country.
  KVBasicStore::setNilString("EUROPE", kOverrideServerStoreKey);

  ASSERT_TRUE(manager().autologin());
  const auto user = configuration()->appUser();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->identifier(), "900001");
  EXPECT_EQ(user->loginName(), "owner@bluedoor.example");
  EXPECT_EQ(user->loginPassword(), "bluedoor-demo");
  EXPECT_EQ(user->token(), token);
  EXPECT_TRUE(user->staffModeValue());
  const auto merchant = user->merchantLogin();
  ASSERT_TRUE(merchant);
  EXPECT_EQ(merchant->identifier(), "10001");
  EXPECT_EQ(merchant->uuid(), "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01");
  EXPECT_EQ(merchant->name(), "Blue Door Bakery");
  EXPECT_EQ(merchant->accessLevel(), 1);
  ASSERT_TRUE(merchant->placeLogin());
  EXPECT_EQ(merchant->placeLogin()->identifier(), "77");
  EXPECT_EQ(merchant->placeLogin()->name(), "Main street");
  ASSERT_TRUE(configuration()->appCountry());
  EXPECT_EQ(configuration()->appCountry()->identifier(), "US");
  ASSERT_TRUE(configuration()->overrideServer());
  EXPECT_EQ(configuration()->overrideServer()->identifier(), "EUROPE");
  // The session was made anew with the restored token.
  EXPECT_EQ(sessionToken(), token);

  // A later call finds the user in memory and rebuilds nothing.
  ASSERT_TRUE(manager().autologin());
  // A second rebuild would show here as two records.
  EXPECT_EQ(KVUser::findAll().size(), 1u);
  EXPECT_EQ(KVMerchant::findAll().size(), 1u);
  // With a merchant UUID nothing is fetched.
  EXPECT_TRUE(requestsTo("merchant_accounts").empty());
}

// A start that sets the stored login aside takes that login's country and server once, at its
// first automatic login: a country or server chosen since (on the login screen, in the developer
// settings) stays through the automatic login of every later activation.
TEST_F(KVConfigurationManagerTest, ASetAsideLoginsCountryAndServerAreTakenOnceAndAChoiceSinceStays) {
  storeLogin({});
  KVBasicStore::setNilString("US_STAGING", kOverrideServerStoreKey);
  // Has to be set before the first autologin(), which then answers false and builds no user, yet
  // still takes over the stored country and server.
  manager().setStoredLoginSetAside(true);
  const auto chosen = [] {
    const auto country = configuration()->appCountry();
    const auto server = configuration()->overrideServer();
    return (country ? country->identifier().value_or("?") : "<none>") + " " +
           (server ? server->identifier().value_or("?") : "<none>");
  };
  EXPECT_FALSE(manager().autologin());
  EXPECT_EQ(chosen(), "US US_STAGING");

  // These two calls change memory and leave the basic store as it was, so the store still names US
  // and US_STAGING. If a later autologin() took them again, the string would go back to "US
  // US_STAGING".
  manager().setAppCountry(KVCountry::fetchWithIdentifier(std::string("DE")));
  manager().overrideWithServer(KVServer::fetchWithIdentifier(std::string("EUROPE_STAGING")));
  for (int activation = 0; activation < 2; ++activation) {
    EXPECT_FALSE(manager().autologin());
    EXPECT_EQ(chosen(), "DE EUROPE_STAGING") << "activation " << activation;
  }
  EXPECT_FALSE(configuration()->appUser());
  EXPECT_TRUE(requestsTo("v2/").empty());
}

TEST_F(KVConfigurationManagerTest, AMerchantWithoutUUIDIsRefreshedAtOnce) {
  StoredLogin login;
  login.withMerchantUUID = false;
  storeLogin(login);
  ASSERT_TRUE(manager().autologin());
  // The refresh goes on after autologin() has returned, so the test waits for a /features request
  // before it counts those for the account.
  ASSERT_TRUE(waitFor([&] { return !requestsTo("/features").empty(); }));
  EXPECT_EQ(requestsTo("merchant_accounts/me").size(), 1u);
  // The immediate refresh stores no time: the daily refresh still runs on the next activation.
  EXPECT_EQ(storedTime(kLastMerchantInfoCheckTimeInterval), 0);
}

// "ZZ" is stored but matches no country record. The login still succeeds, since a stored country
// value is enough for it; a missing country key, by contrast, makes autologin() answer false.
TEST_F(KVConfigurationManagerTest, AStoredCountryMissingFromTheDefaultsFileGivesNoCountryButAToken) {
  StoredLogin login;
  login.country = "ZZ";
  storeLogin(login);
  EXPECT_TRUE(manager().autologin());
  EXPECT_FALSE(configuration()->appCountry());
  EXPECT_TRUE(configuration()->appUser()->token());
}

TEST_F(KVConfigurationManagerTest, ALegacyTokenInMemoryOrStoredLogsOut) {
  // Has no hyphens, unlike a UUID: the length of 36 alone makes a token legacy.
  const std::string legacy(36, 'a');
  auto user = restoreLogin();
  ASSERT_TRUE(user);
  user->setToken(legacy);
  // A legacy token on the user clears the user's token and the stored one together, which is why
  // the autologin() below finds nothing to restore.
  EXPECT_TRUE(manager().legacyUserLoggedOut(user));
  EXPECT_FALSE(user->token());
  EXPECT_FALSE(hasStoredToken());
  EXPECT_FALSE(manager().autologin());
  // The other keys stay.
  EXPECT_EQ(KVBasicStore::stringForKey(kUserIdStoreKey), "900001");

  // A plain copy that an older store left in the user defaults is found and removed too.
  ASSERT_TRUE(foundation::UserDefaults::standard().setString(kUserTokenStoreKey, legacy));
  // Without a user only the stored values can give the answer, and here the one copy left is in
  // the user defaults.
  EXPECT_TRUE(manager().legacyUserLoggedOut(nullptr));
  EXPECT_FALSE(hasStoredToken());

  // Tokens of other lengths are not legacy.
  KVBasicStore::setInKeyChainNilString(foundation::Secret(std::string(35, 'b')), kUserTokenStoreKey);
  // 35 and 37 lie on either side of 36, so a check for "at least" or "at most" 36 would fail one
  // of the two.
  EXPECT_FALSE(manager().legacyUserLoggedOut(nullptr));
  KVBasicStore::setInKeyChainNilString(foundation::Secret(std::string(37, 'b')), kUserTokenStoreKey);
  EXPECT_FALSE(manager().legacyUserLoggedOut(nullptr));
  EXPECT_TRUE(hasStoredToken());
}

TEST_F(KVConfigurationManagerTest, AdministratorModeAndAccessLevels) {
  // Level 1 can be administrator, level 2 is redemption only, and level 3 or no level is neither.
  // Administrator mode needs level 1 with staff mode off: level 1 with staff mode on gives
  // canBeAdmin true but adminMode false.
  struct Case {
    std::optional<long> accessLevel;
    bool staffMode;
    bool canBeAdmin;
    bool redemptionOnly;
    bool adminMode;
  };
  const std::vector<Case> cases = {
      {1, false, true, false, true},
      {1, true, true, false, false},
      {2, false, false, true, false},
      {2, true, false, true, false},
      {std::nullopt, false, false, false, false},
      {3, false, false, false, false},
  };
  auto user = restoreLogin();
  ASSERT_TRUE(user && user->merchantLogin());
  for (const auto& c : cases) {
    // The -1 only labels a missing level in the trace; the merchant itself gets nullopt.
    SCOPED_TRACE(testing::Message() << "level " << c.accessLevel.value_or(-1) << " staff " << c.staffMode);
    user->merchantLogin()->setAccessLevel(c.accessLevel ? std::optional<std::int64_t>(*c.accessLevel) : std::nullopt);
    user->setStaffModeValue(c.staffMode);
    EXPECT_EQ(manager().canUserBeAdmin(), c.canBeAdmin);
    EXPECT_EQ(manager().isUserRedemptionOnly(), c.redemptionOnly);
    EXPECT_EQ(manager().isUserInAdminMode(), c.adminMode);
  }

  // Administrator mode on a redemption-only merchant: staff mode off and stored as 0, yet no
  // administrator mode.
  user->merchantLogin()->setAccessLevel(2);
  // Starts from true, so the false expected below has to come from the call.
  user->setStaffModeValue(true);
  manager().setUserInAdminMode(true);
  EXPECT_FALSE(user->staffModeValue());
  EXPECT_EQ(KVBasicStore::numberForKey(kUserStaffMode), 0);
  EXPECT_FALSE(manager().isUserInAdminMode());

  user->merchantLogin()->setAccessLevel(1);
  // Staff mode is the inverse of the argument: false turns it on and stores 1, true turns it off
  // and stores 0.
  manager().setUserInAdminMode(false);
  EXPECT_TRUE(user->staffModeValue());
  EXPECT_EQ(KVBasicStore::numberForKey(kUserStaffMode), 1);
  EXPECT_FALSE(manager().isUserInAdminMode());

  EXPECT_EQ(manager().merchantName(), "Blue Door Bakery");
  EXPECT_EQ(manager().merchantIdentifier(), "10001");
  EXPECT_FALSE(manager().merchantPermalink());
}

TEST_F(KVConfigurationManagerTest, RedemptionSettingsDefaultsAndPersistence) {
  // With nothing stored the mode is 1, while the scan mode and the keyboard are 0.
  EXPECT_EQ(manager().redemptionMode(), 1);
  EXPECT_EQ(manager().redemptionScanMode(), 0);
  EXPECT_EQ(manager().redemptionKeyboard(), 0);
  // The values 3, 2 and 1 differ from the defaults and from one another, so a setter that wrote to
  // another's key would be noticed.
  manager().setRedemptionMode(3);
  manager().setRedemptionScanMode(2);
  manager().setRedemptionKeyboard(1);
  // What a new process reads from the settings file.
  foundation::UserDefaults reread("reread", foundation::UserDefaults::standard().filePath());
  EXPECT_EQ(reread.number(kLastRedemptionMode), 3);
  EXPECT_EQ(reread.number(kLastRedemptionScanMode), 2);
  EXPECT_EQ(reread.number(kLastRedemptionKeyboard), 1);
  EXPECT_EQ(manager().redemptionMode(), 3);
}

TEST_F(KVConfigurationManagerTest, RegionFollowsTheCountryNotTheOverride) {
  manager().setAppCountry(KVCountry::fetchWithIdentifier(std::string("US")));
  manager().overrideWithServer(KVServer::fetchWithIdentifier(std::string("EUROPE")));
  // Country and override disagree on purpose, here and in the reverse pair below: US with a
  // European server is true, UK with the US server is false.
  EXPECT_TRUE(manager().isUSAPI());
  EXPECT_EQ(configuration()->overrideServer()->identifier(), "EUROPE");

  manager().setAppCountry(KVCountry::fetchWithIdentifier(std::string("UK")));
  manager().overrideWithServer(KVServer::fetchWithIdentifier(std::string("US")));
  EXPECT_FALSE(manager().isUSAPI());

  manager().overrideWithServer(nullptr);
  EXPECT_FALSE(configuration()->overrideServer());
  // Neither writes the basic store.
  EXPECT_FALSE(KVBasicStore::stringForKey(kCountryStoreKey));
  EXPECT_FALSE(KVBasicStore::stringForKey(kOverrideServerStoreKey));
}

// A start that restores no login removes a login name or password left in the secret store (a
// log-out or a login killed part-way), in one write, and says so; a login that still stands
// keeps them (its token renewal reads them), and so does one a --signed-out start sets aside.
// The push registrations' record is left alone.
TEST_F(KVConfigurationManagerTest, AStartThatRestoresNoLoginRemovesTheNameAndPasswordLeftOver) {
  // `leave` alters a full stored login to the state a start would find, `restored` is the expected
  // answer of autologin(), and `secretsStay` tells whether name and password are still on disk
  // afterwards.
  struct Case {
    const char* what;
    std::function<void()> leave;
    bool setAside;
    bool restored;
    bool secretsStay;
  };
  // A failed ASSERT returns from this lambda only, not from the test; ASSERT_NO_FATAL_FAILURE
  // around c.leave() is what stops the test then.
  auto removeSecret = [](const char* key) { ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(std::nullopt, key)); };
  const std::vector<Case> cases = {
      {"a log-out killed after its token left", [&] { removeSecret(kUserTokenStoreKey); }, false, false, false},
      {"a log-out killed after its name left",
       [&] {
         removeSecret(kUserTokenStoreKey);
         removeSecret(kUserNameStoreKey);
       },
       false, false, false},
      {"a login killed before its business was stored",
       [] { KVBasicStore::setNilString(std::optional<std::string>(), kMerchantIdStoreKey); }, false, false, false},
      {"a token of the retired scheme",
       [] { KVBasicStore::setInKeyChainNilString(foundation::Secret(std::string(36, 'a')), kUserTokenStoreKey); },
       false, false, false},
      {"a login that stands", [] {}, false, true, true},
      {"a login set aside", [] {}, true, false, true},
      {"a login set aside, its token gone", [&] { removeSecret(kUserTokenStoreKey); }, true, false, true},
  };
  std::vector<std::string> lines;
  foundation::Log::setSink([&lines](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  // Undoes the log sink and the set-aside flag even when an ASSERT ends the test early. Declared
  // after `lines`, it is destroyed first, so the sink is gone before the vector it writes to.
  struct ResetSink {
    ~ResetSink() {
      foundation::Log::resetSink();
      manager().setStoredLoginSetAside(false);
    }
  } resetSink;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(foundation::UserDefaults::standard().removeAll());
    ASSERT_TRUE(foundation::Keychain::standard().removeAll());
    // The manager outlives the row, so it has to let go of the last row's configuration before the
    // model store is replaced.
    manager().setConfiguration(nullptr);
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
    manager().loadUserDefaultsFromFile();
    storeLogin({});
    // Planted next to the login's secrets to show that the clean-up takes the name and password
    // and not the whole secret store.
    ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(foundation::Secret("{}"), kPushRegistrationRecordStoreKey));
    ASSERT_NO_FATAL_FAILURE(c.leave());
    // Read before autologin(), because a row may have removed the name itself; such a name is not
    // expected on disk later.
    const bool nameLeft = KVBasicStore::stringInKeyChainForKey(kUserNameStoreKey).has_value();
    // Set in each row, also to false, as the shared manager keeps the flag from the row before.
    manager().setStoredLoginSetAside(c.setAside);
    // Drops what the preparation logged, so that only lines written by autologin() count.
    lines.clear();

    EXPECT_EQ(manager().autologin(), c.restored);
    // What reached the disk, as the next start reads it.
    const foundation::Keychain disk("as-the-next-start-reads-it", foundation::Keychain::standard().filePath());
    EXPECT_EQ(disk.get(kUserPasswordStoreKey).has_value(), c.secretsStay);
    EXPECT_EQ(disk.get(kUserNameStoreKey).has_value(), c.secretsStay && nameLeft);
    EXPECT_TRUE(disk.get(kPushRegistrationRecordStoreKey)) << "not the login's to remove";
    // Matches a part of the message, so rewording that log line means changing this text too.
    auto saidRemoved = [&lines] {
      return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("login name and password left in the secret store") != std::string::npos;
      });
    };
    EXPECT_EQ(saidRemoved(), !c.secretsStay) << "a log line says so, only when they were removed";
    // Rows set aside are left out, since their secrets are meant to stay. No user at all passes as
    // well as a user without a password.
    if (!c.restored && !c.setAside) {
      const auto user = configuration()->appUser();
      EXPECT_FALSE(user && user->loginPassword()) << "nor kept in memory";
    }

    // A later automatic login (an activation) has nothing more to remove and says nothing.
    lines.clear();
    // The answer has to repeat as well: the clean-up neither turns a refused login into a restored
    // one nor breaks one that stands.
    EXPECT_EQ(manager().autologin(), c.restored);
    EXPECT_FALSE(saidRemoved());
  }
}

}  // namespace
