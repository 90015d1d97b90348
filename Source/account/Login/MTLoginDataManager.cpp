/*
 * Carries a login from the password to the stored state. authenticateUser runs the two requests
 * and makes the answer's user the app user; once a merchant is chosen, persistLoginInfo reads that
 * user back from the configuration and stores the whole login, so it must come second. The state
 * lives in the configuration, the defaults and the key chain, and the write order between the last
 * two keeps a token from pairing with another login's identifiers. logout and forgetLoginAttempt
 * share the clean-up in memory, but only logout goes on to the stores.
 */
#include "Source/account/Login/MTLoginDataManager.h"

#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <cctype>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/KVMerchantAPIClient.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVServer.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVMessagesManagerProtocol.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/tracking/Tracking.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/CrashReporter.h"
#include "platform/foundation/Log.h"
#include "Source/shell/KVLocalizationManager.h"

namespace {

// The two sources for guessing a country, and whether the one guess has been spent.
struct CountryGuess {
  MTLoginDataManager::TextProvider carrier;
  MTLoginDataManager::TextProvider language;
  bool guessed = false;
};

// One instance for the whole process, created on first use: every data manager shares the
// providers and the spent guess.
CountryGuess& guess() {
  static CountryGuess g;
  return g;
}

std::shared_ptr<KVConfiguration> currentConfiguration() {
  return KVConfigurationManager::sharedMananger().configuration();
}

// Prefers the uuid and falls back to the identifier when the uuid is missing or empty. Both
// persistLoginInfo and autologin go through here, so a merchant is tracked under the same id after
// a fresh login and a restored one.
std::optional<std::string> merchantTrackingId(const std::shared_ptr<KVMerchant>& merchant) {
  if (!merchant) return std::nullopt;
  if (merchant->uuid() && !merchant->uuid()->empty()) return merchant->uuid();
  return merchant->identifier();
}

std::optional<foundation::Secret> secretOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return foundation::Secret(*text);
}

// Keeps three states apart: true, false, and nullopt for a flag the merchant does not have. A
// caller that turned nullopt into false would store an answer nobody gave. The bookings argument
// picks which of the two flags is read.
std::optional<foundation::Json> flagOf(const std::shared_ptr<KVMerchant>& merchant, bool bookings) {
  if (!merchant) return std::nullopt;
  const auto flag = bookings ? merchant->bookingsEnabled() : merchant->byNameEnabled();
  if (!flag) return std::nullopt;
  return foundation::Json(*flag);
}

// The login-state keys of the defaults as they are in memory now: put back when a login's save
// fails, so that no later save writes half of that login.
class DefaultsSnapshot {
 public:
  // Must be built before the first write, and must name each key written up to the save; a key
  // left out would keep the failed login's value after restore().
  explicit DefaultsSnapshot(std::initializer_list<const char*> keys) {
    auto& defaults = foundation::UserDefaults::standard();
    for (const char* key : keys) values_.emplace_back(key, defaults.object(key));
  }
  void restore() const {
    auto& defaults = foundation::UserDefaults::standard();
    // A key that had no value was recorded as nullopt and is handed back as nullopt, so it is not
    // turned into an empty text. This changes the values in memory and does not ask for another
    // save.
    for (const auto& [key, value] : values_) (void)defaults.setObject(key, value);
  }

 private:
  std::vector<std::pair<std::string, std::optional<foundation::Json>>> values_;
};

// The defaults reach the disk now; when they cannot, what the login wrote goes back out of
// memory (said in the log) and the caller writes no secret.
bool synchronizeOrRestore(const DefaultsSnapshot& before, const char* what) {
  const auto saved = foundation::UserDefaults::standard().synchronize();
  if (saved.ok()) return true;
  foundation::Log::error("The login could not be saved (", what, "): ", saved.error().message,
                         "; the stored login stays as it was");
  before.restore();
  return false;
}

}  // namespace

// persistLoginInfo reports failure only as false; its caller can get the matching error here. Code
// 1000 is also used for an accounts answer without a user, but here it comes with its own text.
foundation::DomainError MTLoginDataManager::notSavedError() {
  return KVError::errorWithCode(1000, KVLocalizedString("login_login_not_saved"));
}

// The first request obtains the token, the second the user with the merchants, and the second
// starts only when the first brought no error. Each early return below reports to the completion
// first, if there is one, so a caller is not left waiting.
void MTLoginDataManager::authenticateUser(const std::string& loginName, const foundation::Secret& password,
                                          AuthenticationCompletion completion) {
  // The callbacks hold the manager weakly, so a pending request does not keep it alive.
  std::weak_ptr<MTLoginDataManager> weak = weak_from_this();
  auto auth = KVAPI::authClient();
  if (!auth) {
    if (completion) completion({}, KVError::errorWithCode(2000));
    return;
  }
  auth->authenticateUser(
      loginName, password,
      [weak, loginName, password, completion](bool, const std::shared_ptr<KVUser>&,
                                              const std::optional<foundation::DomainError>& error) {
        if (error) {
          if (completion) completion({}, error);
          return;
        }
        // The user of the first answer is ignored; the one kept is the user that the accounts
        // request returns. The login name and password were captured by value because this runs
        // after authenticateUser may have returned.
        auto merchantClient = KVAPI::merchantClient();
        if (!merchantClient) {
          if (completion) completion({}, KVError::errorWithCode(2000));
          return;
        }
        merchantClient->getMerchantAccounts(
            loginName, password,
            [weak, completion](const std::shared_ptr<KVUser>& user, const std::optional<foundation::DomainError>& error) {
              if (error || !user) {
                // An answer with neither error nor user counts as a failure with code 1000. The
                // cast gives both arms of the conditional the same type.
                if (completion) completion({}, error ? *error : static_cast<foundation::DomainError>(KVError::errorWithCode(1000)));
                return;
              }
              auto self = weak.lock();
              // Storing comes before the merchants are reported, so the caller is not offered a
              // choice of merchant when the new user could not be saved.
              if (self && !self->mt_loggedInWithUser(user)) {
                if (completion) completion({}, notSavedError());
                return;
              }
              if (completion) completion(user->merchants(), std::nullopt);
            });
      });
}

bool MTLoginDataManager::mt_loggedInWithUser(const std::shared_ptr<KVUser>& user) {
  // Set even when the stored login is left alone below: persistLoginInfo later takes the user, the
  // merchant and the secrets from this app user.
  if (auto configuration = currentConfiguration()) configuration->setAppUser(user);
  KVManagedObject::persistContext();
  // A stored login set aside by this start is no one's to replace until this login has its
  // business and is kept whole (persistLoginInfo): an attempt that fails before leaves it as it
  // was, with nothing of the attempt among the secrets.
  if (storedLoginSetAside()) return true;
  const DefaultsSnapshot before{kUserIdStoreKey, kMerchantIdStoreKey, kMerchantUUIDStoreKey, kMerchantNameStoreKey};
  // The new token must not pair with the merchant of an earlier login after a kill before the
  // merchant is chosen: the stored login names this user and no merchant, on disk, before the
  // token is written.
  KVBasicStore::setNilString(user ? user->identifier() : std::nullopt, kUserIdStoreKey);
  // For example, after a login of user A with merchant M, user B logs in and the app is killed
  // before B chooses: the defaults then name B without a merchant, not B with M.
  KVBasicStore::setNilString(std::optional<std::string>(), kMerchantIdStoreKey);
  KVBasicStore::setNilString(std::optional<std::string>(), kMerchantUUIDStoreKey);
  KVBasicStore::setNilString(std::optional<std::string>(), kMerchantNameStoreKey);
  if (!synchronizeOrRestore(before, "the new user")) return false;
  // Reached only when the defaults were saved. Of the secrets just the token is written here; the
  // login name and password wait for persistLoginInfo.
  KVBasicStore::setInKeyChainNilString(secretOf(user ? user->token() : std::nullopt), kUserTokenStoreKey);
  return true;
}

void MTLoginDataManager::mt_updateTrackingForUserId(const std::optional<std::string>& userId,
                                                    const std::optional<std::string>& merchantId) {
  services::CrashReporter::shared().setUserIdentifier(merchantId);
  Tracking::SXUpdateUserId(userId);
  Tracking::SXUpdateMerchantId(merchantId);
}

// Stores what the configuration holds at this moment, so the merchant and country must be set
// before the call. The steps run in a fixed order: snapshot, removal of a token set aside,
// defaults, save, then secrets. A false return leaves the set-aside mark as it was, so a new
// attempt is again treated as replacing that login.
bool MTLoginDataManager::persistLoginInfo() {
  auto configuration = currentConfiguration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  const DefaultsSnapshot before{kUserIdStoreKey,         kCountryStoreKey,         kMerchantIdStoreKey,
                                kMerchantUUIDStoreKey,   kMerchantNameStoreKey,    kUserAccessLevel,
                                kMerchantBookingsEnabled, kMerchantByNameEnabled,  kOverrideServerStoreKey};

  // Replacing a stored login set aside: its token leaves the secret store before this login's
  // user and merchant reach the disk, so that a kill between the two never pairs them; it goes
  // back when they cannot be saved.
  const auto setAsideToken = storedLoginSetAside() ? KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey) : std::nullopt;
  // When the old token cannot be removed, the login ends here, before a single default has
  // changed, so there is nothing to restore.
  if (setAsideToken && !KVBasicStore::setInKeyChainNilString(std::nullopt, kUserTokenStoreKey)) return false;

  auto country = configuration ? configuration->appCountry() : nullptr;
  auto server = configuration ? configuration->overrideServer() : nullptr;
  // Missing parts are written as nil, not skipped. Otherwise a login without a merchant or an
  // override server would keep those of an earlier login.
  KVBasicStore::setNilString(user ? user->identifier() : std::nullopt, kUserIdStoreKey);
  KVBasicStore::setNilString(country ? country->identifier() : std::nullopt, kCountryStoreKey);
  KVBasicStore::setNilString(merchant ? merchant->identifier() : std::nullopt, kMerchantIdStoreKey);
  KVBasicStore::setNilString(merchant ? merchant->uuid() : std::nullopt, kMerchantUUIDStoreKey);
  KVBasicStore::setNilString(merchant ? merchant->name() : std::nullopt, kMerchantNameStoreKey);
  const auto level = merchant ? merchant->accessLevel() : std::nullopt;
  if (level) {
    KVBasicStore::setNilNumber(*level, kUserAccessLevel);
  } else {
    // A merchant without a level, or no merchant, clears the key, so the level of an earlier login
    // is not applied to this one.
    KVBasicStore::setNilNumber(std::optional<double>(), kUserAccessLevel);
  }
  KVBasicStore::setNilObject(flagOf(merchant, true), kMerchantBookingsEnabled);
  KVBasicStore::setNilObject(flagOf(merchant, false), kMerchantByNameEnabled);
  KVBasicStore::setNilString(server ? server->identifier() : std::nullopt, kOverrideServerStoreKey);
  // The defaults reach the disk now, and the secrets after them with the token last: a kill at
  // any point leaves a stored login whose token belongs to its user and merchant, or none. When
  // they cannot, no secret is written and the login has failed.
  if (!synchronizeOrRestore(before, "the chosen merchant")) {
    // The old defaults are back in memory by now, so the old token belongs with them again.
    // Without this the earlier login would have lost its token to an attempt that failed.
    if (setAsideToken) KVBasicStore::setInKeyChainNilString(setAsideToken, kUserTokenStoreKey);
    return false;
  }
  // The stored login is this run's from here.
  KVConfigurationManager::sharedMananger().setStoredLoginSetAside(false);
  // Tracking moves to the new user and merchant only after the save; the failing returns above
  // leave the earlier ids in place.
  mt_updateTrackingForUserId(user ? user->identifier() : std::nullopt, merchantTrackingId(merchant));
  KVBasicStore::setInKeyChainNilString(secretOf(user ? user->loginName() : std::nullopt), kUserNameStoreKey);
  KVBasicStore::setInKeyChainNilString(secretOf(user ? user->loginPassword() : std::nullopt), kUserPasswordStoreKey);
  KVBasicStore::setInKeyChainNilString(secretOf(user ? user->token() : std::nullopt), kUserTokenStoreKey);
  return true;
}

// Ends the session but leaves the user object in the configuration: its token and password are
// cleared, while its login name and merchant are not touched here.
void MTLoginDataManager::mt_endSessionInMemory() {
  if (auto auth = KVAPI::authClient()) auth->logout();
  mt_updateTrackingForUserId(std::nullopt, std::nullopt);
  auto configuration = currentConfiguration();
  if (auto user = configuration ? configuration->appUser() : nullptr) {
    user->setToken(std::nullopt);
    user->setLoginPassword(std::nullopt);
  }
  // Comes after the two secrets are cleared, so that what is persisted is the user without them.
  KVManagedObject::persistContext();
}

bool MTLoginDataManager::storedLoginSetAside() { return KVConfigurationManager::sharedMananger().storedLoginSetAside(); }

// The gentler counterpart of logout: neither the key chain nor the staff mode is touched, which is
// what lets the login set aside survive a failed attempt.
void MTLoginDataManager::forgetLoginAttempt() {
  mt_endSessionInMemory();
  MTNotificationManager::postCleanupDeeplinkDataNotification();
}

void MTLoginDataManager::logout() {
  mt_endSessionInMemory();
  // No secret outlives the session: the token, the login name and the password all go, in one
  // write.
  KVBasicStore::removeInKeyChainKeys({kUserTokenStoreKey, kUserNameStoreKey, kUserPasswordStoreKey});
  // Of the defaults only the staff mode is cleared here; the identifiers that persistLoginInfo
  // wrote are not removed by this method.
  KVBasicStore::setNilNumber(std::optional<double>(), kUserStaffMode);
  MTNotificationManager::postCleanupDeeplinkDataNotification();
}

void MTLoginDataManager::resetPassword(const std::string& email, FlagCompletion completion) {
  auto client = KVAPI::merchantClient();
  if (!client) {
    if (completion) completion(false, KVError::errorWithCode(2000));
    return;
  }
  client->resetPassword(email, [completion](bool success, const std::optional<foundation::DomainError>& error) {
    if (completion) completion(success, error);
  });
}

void MTLoginDataManager::getMessages() { KVMessagesManagerProtocol::sharedInstance().getMessages(); }

// The configuration manager does the restoring. Only a restored login updates the tracking ids;
// after a false they stay as they were.
bool MTLoginDataManager::autologin() {
  const bool restored = KVConfigurationManager::sharedMananger().autologin();
  if (restored) {
    auto user = appUser();
    mt_updateTrackingForUserId(user ? user->identifier() : std::nullopt,
                               merchantTrackingId(user ? user->merchantLogin() : nullptr));
  }
  return restored;
}

std::shared_ptr<KVUser> MTLoginDataManager::appUser() {
  auto configuration = currentConfiguration();
  return configuration ? configuration->appUser() : nullptr;
}

// The guess is returned but not put into the configuration, so a caller that wants to keep it has
// to pass its identifier to setAppCountryWithIdentifier.
std::shared_ptr<KVCountry> MTLoginDataManager::appCountry() {
  auto configuration = currentConfiguration();
  auto country = configuration ? configuration->appCountry() : nullptr;
  auto& g = guess();
  if (!g.guessed) {
    // Spent on the first call even when the configuration already has a country. If that country
    // is gone on a later call, the result is null and the carrier is not asked.
    g.guessed = true;
    if (!country) {
      if (const auto code = mt_SIMCountryCode()) country = KVCountry::fetchWithIdentifier(*code);
    }
  }
  return country;
}

std::shared_ptr<KVServer> MTLoginDataManager::overrideServer() {
  auto configuration = currentConfiguration();
  return configuration ? configuration->overrideServer() : nullptr;
}

void MTLoginDataManager::setAppCountryWithIdentifier(const std::string& identifier) {
  KVConfigurationManager::sharedMananger().setAppCountry(KVCountry::fetchWithIdentifier(identifier));
}

// Unlike authenticateUser this makes one request and hands its answer straight on; the app user,
// the defaults and the key chain are not changed here.
void MTLoginDataManager::verifyUser(const std::string& loginName, const foundation::Secret& password,
                                    FlagCompletion completion) {
  auto auth = KVAPI::authClient();
  if (!auth) {
    if (completion) completion(false, KVError::errorWithCode(2000));
    return;
  }
  auth->verifyUser(loginName, password, [completion](bool success, const std::optional<foundation::DomainError>& error) {
    if (completion) completion(success, error);
  });
}

// Codes are compared exactly as given and pass through unless a rule matches: "GB" gives "UK",
// "DE" stays "DE", and "gb" stays "gb". No code gives no country.
std::optional<std::string> MTLoginDataManager::countryIdentifierForCarrierCode(const std::optional<std::string>& code,
                                                                             const std::optional<std::string>& language) {
  if (!code) return std::nullopt;
  if (*code == "GB") return std::string("UK");
  if (*code == "CA") {
    std::string upper = language.value_or("");
    // The unsigned char parameter matters: toupper is undefined for negative values, which a plain
    // char can hold for non-ASCII text. The language has to be the bare code: "fr" becomes "FR"
    // and gives "CA_FR", while "fr-CA" becomes "FR-CA" and gives "CA", as does no language.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return std::string(upper == "FR" ? "CA_FR" : "CA");
  }
  return code;
}

std::optional<std::string> MTLoginDataManager::mt_SIMCountryCode() const {
  const auto& g = guess();
  // A provider that was not set counts as one without an answer. Without a carrier code there is
  // no guess, whatever the language.
  const auto code = g.carrier ? g.carrier() : std::nullopt;
  return countryIdentifierForCarrierCode(code, g.language ? g.language() : std::nullopt);
}

// Both providers have to be set before the first appCountry call; once the guess is spent, a new
// provider has no effect until it is reset.
void MTLoginDataManager::setCarrierCountryCodeProvider(TextProvider provider) { guess().carrier = std::move(provider); }
void MTLoginDataManager::setPreferredLanguageProvider(TextProvider provider) { guess().language = std::move(provider); }
// Only the mark is cleared; the providers stay, so a test that needs other answers has to set them
// too.
void MTLoginDataManager::resetCountryGuessForTesting() { guess().guessed = false; }
