/*
 * Holds the current configuration by its object ID and fills the in-memory object store from two
 * sources: the bundled property list and the stored login. loadUserDefaultsFromFile has to run
 * before autologin, because the rebuild looks up the stored country and override server among the
 * objects that the file created. autologin then drops a legacy token, rebuilds user, merchant and
 * place from KVBasicStore, and counts the login as restored only when a token results. Changes of
 * server or country end by refreshing KVAPI, so that it follows the new choice. The questions
 * about access level and merchant walk from the configuration through the user to the merchant
 * login, and a missing link gives an empty or false answer.
 */
#include "Source/shell/KVConfigurationManager.h"

#include "platform/store/ManagedObject.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVPlace.h"
#include "Source/backend/model/KVServer.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVMerchantInformationManager.h"
#include "metrics/KXSpoorix.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <cctype>

namespace {

// Hosts are compared as plain text later, so they are lowered here: "Shop.Local" becomes
// "shop.local". The cast to unsigned char is needed because std::tolower is undefined for negative
// char values.
std::string lowercaseHost(const foundation::Url& url) {
  std::string host = url.host();
  for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

// Turns a secret into the plain text that the model objects hold; an absent secret stays absent
// rather than becoming an empty text.
std::optional<std::string> revealed(const std::optional<foundation::Secret>& secret) {
  if (!secret) return std::nullopt;
  return secret->reveal();
}

// Removes the token from the secret store and any plain copy an older store left in the
// user defaults.
void removeStoredToken() {
  KVBasicStore::setInKeyChainNilString(std::nullopt, kUserTokenStoreKey);
  (void)foundation::UserDefaults::standard().removeObject(kUserTokenStoreKey);
}

// The stored token as the legacy check sees it: the secret store's, else a plain copy that an
// older store left in the user defaults.
std::optional<std::string> storedTokenText() {
  if (auto secret = KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey)) return secret->reveal();
  return foundation::UserDefaults::standard().string(kUserTokenStoreKey);
}

// The stored number may have a fraction, which the cast cuts off: 2.7 gives 2. The fallback is
// used only when no number can be read, so a stored 0 is returned as 0.
long storedInteger(const char* key, long absent) {
  const auto number = KVBasicStore::numberForKey(key);
  return number ? static_cast<long>(*number) : absent;
}

}  // namespace

KVConfigurationManager& KVConfigurationManager::sharedMananger() {
  static KVConfigurationManager manager;
  return manager;
}

std::shared_ptr<KVConfiguration> KVConfigurationManager::configuration() const {
  // Without a context there is no object store to search, so callers have to expect null.
  if (!KVManagedObject::currentContext()) return nullptr;
  if (configurationID_) {
    // An ID that no longer leads to an object is not an error: the search goes on to the first
    // configuration in the store.
    if (auto chosen = KVConfiguration::managedObject(*configurationID_)) return chosen;
  }
  auto all = KVConfiguration::findAll();
  return all.empty() ? nullptr : all.front();
}

void KVConfigurationManager::setConfiguration(const std::shared_ptr<KVConfiguration>& configuration) {
  // Values read from the configuration are cached until the store changes.
  store::ManagedObject::noteAnyChange();
  if (configuration) {
    // Only the ID is kept, so configuration() looks the object up again at each call and this
    // manager does not keep it alive.
    configurationID_ = configuration->objectID();
  } else {
    configurationID_.reset();
  }
}

void KVConfigurationManager::loadUserDefaultsFromFile() {
  // From the launch on, amounts take the pattern of the application country as it is at each
  // call, so that a change of country (or of login) is followed at once. The configuration lives
  // on the main thread; elsewhere amounts use the currency's own pattern.
  KVCurrencyAmount::setApplicationCountryProvider([]() -> std::optional<std::string> {
    if (!foundation::RunLoop::main().isMainThread()) return std::nullopt;
    auto configuration = KVConfigurationManager::sharedMananger().configuration();
    auto country = configuration ? configuration->appCountry() : nullptr;
    return country ? country->identifier() : std::nullopt;
  });
  const auto path = foundation::Bundle::main().pathForResource("UserDefaults", "plist");
  // From here on an early return leaves servers, countries and web hosts as they were, while the
  // provider installed above stays in force.
  if (!path) return;
  const auto defaults = foundation::PropertyList::load(*path);
  if (!defaults.ok() || !defaults.value().is_object()) return;
  const foundation::Json& file = defaults.value();
  // A missing section becomes JSON null, so the persist calls below run in either case. The lambda
  // refers to the loaded file and is used only while that is in scope.
  const auto section = [&file](const char* key) {
    const auto found = file.find(key);
    return found == file.end() ? foundation::Json() : *found;
  };
  KVConfiguration::persistConfigurationWithDictionary(section("appSettings"));
  KVServer::persistServersWithDictionary(section("ServerMap"));
  // Emptied before it is refilled, so loading the file a second time does not list each host
  // twice.
  fileWebHosts_.clear();
  if (const auto servers = section("ServerMap"); servers.is_object()) {
    for (const auto& [name, server] : servers.items()) {
      // find is used only on an object; another kind gets the end iterator, and the check below
      // skips it, along with a server whose "web" is absent or not a text.
      const auto web = server.is_object() ? server.find("web") : server.end();
      if (!server.is_object() || web == server.end() || !web->is_string()) continue;
      // Only https sites count; a "web" URL with another scheme is dropped without a log line.
      if (auto url = foundation::Url::parse(web->get<std::string>()); url && url->scheme() == "https") {
        fileWebHosts_.push_back(lowercaseHost(*url));
      }
    }
  }
  KVCountry::persistCountriesWithDictionary(section("CountryMap"));

  // Runs after the servers have been persisted, since it overwrites the URL on the objects found
  // in the store; earlier, the file's own URLs would replace it. The web hosts above come from the
  // file's "web" entries and are not changed by it.
  if (serverURLOverride_) {
    for (const auto& server : KVServer::findAll()) server->setUrl(*serverURLOverride_);
    KVManagedObject::persistContext();
  }
}

std::vector<std::string> KVConfigurationManager::merchantWebHosts() const {
  std::vector<std::string> hosts = fileWebHosts_;
  const auto add = [&hosts](const std::string& text) {
    // An override may be a bare host. Without "://" it would have no scheme to parse, so
    // "shop.local" gets https put in front, while a text that has a scheme is taken as it is.
    auto url = foundation::Url::parse(text.find("://") == std::string::npos ? "https://" + text : text);
    if (!url || url->host().empty()) return;
    const auto host = lowercaseHost(*url);
    // An override that names a host already in the list adds nothing, so the file's hosts keep
    // their place at the front.
    if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
  };
  if (webHostOverride_) add(*webHostOverride_);
  if (serverURLOverride_) add(*serverURLOverride_);
  return hosts;
}

bool KVConfigurationManager::autologin() {
  auto configuration = this->configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  // Until a login of this run replaces the stored login, nothing of it is read (its secrets least)
  // but the country and server it was made in, as a start after a sign-out has them.
  if (storedLoginSetAside_) {
    // The flag is raised only when a configuration exists, so a call made too early does not use
    // up the one restore. Later calls skip it, or they would undo a country picked at the login
    // screen.
    if (configuration && !setAsideChoicesRestored_) {
      setAsideChoicesRestored_ = true;
      restoreStoredCountryAndServer(configuration);
      KVManagedObject::persistContext();
    }
    return false;
  }
  // Every failed restore passes through the clean-up. The set-aside branch above returns before
  // it, which is what keeps the stored secrets for a later start.
  if (!restoreStoredLogin(configuration, user)) {
    forgetLeftoverLoginSecrets();
    return false;
  }
  return true;
}

// The user is taken by value because the rebuild may put a new one in its place. False means that
// no user with a token stands, and the caller then removes the leftover name and password.
bool KVConfigurationManager::restoreStoredLogin(const std::shared_ptr<KVConfiguration>& configuration,
                                                std::shared_ptr<KVUser> user) {
  // The legacy check comes before the rebuild, so that a retired token is gone from the stores
  // before it could be copied onto a new user.
  if (legacyUserLoggedOut(user)) return false;
  if (!user && configuration) {
    rebuildStoredLogin(configuration);
    user = configuration->appUser();
  }
  // A rebuilt user without a token is not a login: rebuildStoredLogin leaves the token out when
  // the stored record is incomplete.
  if (!user || !user->token() || user->token()->empty()) return false;

  // The session is rebuilt before the look-up below, which belongs to the restored login and its
  // server.
  KVAPI::refreshConfiguration();
  // The login's country and business are known from here: where the application may not be
  // used, its block comes at once and nothing of this login is asked of the marketplace, not even
  // the look-up below.
  KVCountryBlocker::blockILCountry();
  auto merchant = user->merchantLogin();
  // Only a merchant with a missing or empty UUID needs the look-up, and it is skipped while the
  // country block applies. The answer is still true then, since the login itself stands.
  if (merchant && (!merchant->uuid() || merchant->uuid()->empty()) && !KVCountryBlocker::applies()) {
    KVMerchantInformationManager::checkMerchantInformationForAutologin();
  }
  return true;
}

void KVConfigurationManager::forgetLeftoverLoginSecrets() {
  // Only a login that stands needs them (its token renewal reads them); one that ended, by a
  // log-out killed part-way or a login killed before its token, would keep them for good.
  if (!KVBasicStore::stringInKeyChainForKey(kUserNameStoreKey) &&
      !KVBasicStore::stringInKeyChainForKey(kUserPasswordStoreKey)) {
    return;
  }
  // Both items go in one call, so a kill cannot leave a password without its name.
  if (KVBasicStore::removeInKeyChainKeys({kUserNameStoreKey, kUserPasswordStoreKey})) {
    // What the rebuild read of them goes too, as after a log-out of this run.
    auto configuration = this->configuration();
    if (auto user = configuration ? configuration->appUser() : nullptr; user && user->loginPassword()) {
      user->setLoginPassword(std::nullopt);
      KVManagedObject::persistContext();
    }
    foundation::Log::info("No stored login is restored: the login name and password left in the secret store by a "
                          "login that ended were removed");
  } else {
    foundation::Log::warning("No stored login is restored: the login name and password left in the secret store by "
                             "a login that ended could not be removed; the next start tries again");
  }
}

// Each part is built only from what is stored, so the result may be partial. With user "17" and
// merchant "5" but no country, both objects are created and linked, yet the token is not read, and
// restoreStoredLogin answers false.
void KVConfigurationManager::rebuildStoredLogin(const std::shared_ptr<KVConfiguration>& configuration) {
  const auto userId = KVBasicStore::stringForKey(kUserIdStoreKey);
  const auto merchantId = KVBasicStore::stringForKey(kMerchantIdStoreKey);
  const auto countryId = KVBasicStore::stringForKey(kCountryStoreKey);
  const auto placeId = KVBasicStore::stringForKey(kPlaceIdStoreKey);

  std::shared_ptr<KVUser> user;
  if (userId) {
    user = KVUser::createEntity();
    user->setIdentifier(userId);
    user->setLoginName(revealed(KVBasicStore::stringInKeyChainForKey(kUserNameStoreKey)));
    user->setLoginPassword(revealed(KVBasicStore::stringInKeyChainForKey(kUserPasswordStoreKey)));
    user->setStaffModeValue(KVBasicStore::boolForKey(kUserStaffMode));
    configuration->setAppUser(user);
  }

  if (merchantId) {
    auto merchant = KVMerchant::createEntity();
    merchant->setIdentifier(merchantId);
    merchant->setUuid(KVBasicStore::stringForKey(kMerchantUUIDStoreKey));
    merchant->setName(KVBasicStore::stringForKey(kMerchantNameStoreKey));
    merchant->setPermalink(KVBasicStore::stringForKey(kMerchantPermalinkStoreKey));
    // A missing level is not written as 0; the merchant's level is then simply not set here.
    if (const auto level = KVBasicStore::numberForKey(kUserAccessLevel)) {
      merchant->setAccessLevel(static_cast<std::int64_t>(*level));
    }
    merchant->setBookingsEnabledValue(KVBasicStore::boolForKey(kMerchantBookingsEnabled));
    merchant->setByNameEnabledValue(KVBasicStore::boolForKey(kMerchantByNameEnabled));
    if (user) user->setMerchantLogin(merchant);
    // A place hangs on its merchant, so a stored place without a merchant is ignored.
    if (placeId) {
      auto place = KVPlace::createEntity();
      place->setIdentifier(placeId);
      place->setName(KVBasicStore::stringForKey(kPlaceNameStoreKey));
      merchant->setPlaceLogin(place);
    }
  }

  restoreStoredCountryAndServer(configuration);

  // The token is what makes the login count, so it is set last and only when user, merchant and
  // country identifiers are all stored.
  if (user && userId && merchantId && countryId) {
    user->setToken(revealed(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey)));
  }
  KVManagedObject::persistContext();
}

void KVConfigurationManager::setStoredLoginSetAside(bool aside) {
  storedLoginSetAside_ = aside;
  // Cleared on each change, so the next autologin() with the login set aside takes the stored
  // country and server once more.
  setAsideChoicesRestored_ = false;
}

// A key that is absent leaves the configuration's present choice alone. KVAPI is not refreshed and
// the context is not persisted here; the caller has to see to both where needed.
void KVConfigurationManager::restoreStoredCountryAndServer(const std::shared_ptr<KVConfiguration>& configuration) {
  if (const auto countryId = KVBasicStore::stringForKey(kCountryStoreKey)) {
    configuration->setAppCountry(KVCountry::fetchWithIdentifier(countryId));
    KXSpoorix::locationDidUpdateWithCountry(countryId, std::nullopt);
  }
  if (const auto overrideServerId = KVBasicStore::stringForKey(kOverrideServerStoreKey)) {
    configuration->setOverrideServer(KVServer::fetchWithIdentifier(overrideServerId));
  }
}

bool KVConfigurationManager::legacyUserLoggedOut(const std::shared_ptr<KVUser>& user) {
  // The token in memory is checked first; exactly 36 characters marks it as retired, while 35 or
  // 37 do not. The copy on the user and the stored ones are cleared together, or the next start
  // would find the old token again.
  if (user && user->token() && user->token()->size() == kLegacyTokenLength) {
    user->setToken(std::nullopt);
    KVManagedObject::persistContext();
    removeStoredToken();
    foundation::Log::info("A token of the retired login scheme was removed; the user must log in again");
    return true;
  }
  // Reached when the user is null or holds a token of another length: at a start nothing is in
  // memory yet, so the stored text has to be looked at by itself.
  const auto stored = storedTokenText();
  if (!stored || stored->size() != kLegacyTokenLength) return false;
  // A user in memory loses its token here too, whatever its length, so that memory and store agree
  // on the log-out.
  if (user) {
    user->setToken(std::nullopt);
    KVManagedObject::persistContext();
  }
  removeStoredToken();
  foundation::Log::info("A stored token of the retired login scheme was removed; the user must log in again");
  return true;
}

long KVConfigurationManager::redemptionMode() const { return storedInteger(kLastRedemptionMode, 1); }
void KVConfigurationManager::setRedemptionMode(long mode) { KVBasicStore::setNilNumber(mode, kLastRedemptionMode); }
long KVConfigurationManager::redemptionScanMode() const { return storedInteger(kLastRedemptionScanMode, 0); }
void KVConfigurationManager::setRedemptionScanMode(long mode) {
  KVBasicStore::setNilNumber(mode, kLastRedemptionScanMode);
}
long KVConfigurationManager::redemptionKeyboard() const { return storedInteger(kLastRedemptionKeyboard, 0); }
void KVConfigurationManager::setRedemptionKeyboard(long keyboard) {
  KVBasicStore::setNilNumber(keyboard, kLastRedemptionKeyboard);
}

void KVConfigurationManager::overrideWithServer(const std::shared_ptr<KVServer>& server) {
  // Without a configuration the server is not kept anywhere, though the refresh still runs. The
  // choice goes to the object store only; kOverrideServerStoreKey is not written here.
  if (auto configuration = this->configuration()) configuration->setOverrideServer(server);
  KVAPI::refreshConfiguration();
}

void KVConfigurationManager::setAppCountry(const std::shared_ptr<KVCountry>& country) {
  if (auto configuration = this->configuration()) configuration->setAppCountry(country);
  // A null country is passed on as no identifier, so the tracker hears of a cleared country as
  // well. The refresh comes last because it has to see the new country.
  KXSpoorix::locationDidUpdateWithCountry(country ? country->identifier() : std::nullopt, std::nullopt);
  KVAPI::refreshConfiguration();
}

bool KVConfigurationManager::isUSAPI() const {
  auto configuration = this->configuration();
  auto country = configuration ? configuration->appCountry() : nullptr;
  auto server = country ? country->server() : nullptr;
  // A missing configuration, country or server counts as not being the US back end.
  return server && server->apiType() == 1;
}

std::optional<std::int64_t> KVConfigurationManager::accessLevel() const {
  auto configuration = this->configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  return merchant ? merchant->accessLevel() : std::nullopt;
}

// An empty optional never equals a number, so an unknown level answers false here and in
// isUserRedemptionOnly().
bool KVConfigurationManager::canUserBeAdmin() const { return accessLevel() == 1; }

bool KVConfigurationManager::isUserRedemptionOnly() const { return accessLevel() == 2; }

bool KVConfigurationManager::isUserInAdminMode() const {
  auto configuration = this->configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  // Both conditions are needed: level 1 with staff mode off gives true, level 1 with staff mode on
  // gives false, and level 2 gives false in either mode.
  return user && !user->staffModeValue() && canUserBeAdmin();
}

void KVConfigurationManager::setUserInAdminMode(bool admin) {
  auto configuration = this->configuration();
  if (auto user = configuration ? configuration->appUser() : nullptr) user->setStaffModeValue(!admin);
  // The flag is stored inverted: admin true writes 0, false writes 1. It is written even when no
  // user is in memory, and rebuildStoredLogin() reads it back as the staff mode of the next start.
  KVBasicStore::setNilNumber(admin ? 0 : 1, kUserStaffMode);
}

// Empty both when nobody is logged in and when the merchant has no name, so a caller cannot tell
// the two apart from this answer.
std::optional<std::string> KVConfigurationManager::merchantName() const {
  auto configuration = this->configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  return merchant ? merchant->name() : std::nullopt;
}

std::optional<std::string> KVConfigurationManager::merchantIdentifier() const {
  auto configuration = this->configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  return merchant ? merchant->identifier() : std::nullopt;
}

std::optional<std::string> KVConfigurationManager::merchantPermalink() const {
  auto configuration = this->configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  return merchant ? merchant->permalink() : std::nullopt;
}
