/*
 * Derives what a REST client is made with (its fields, the base URL and the login token) from the
 * configuration's managed objects, and keeps the shared session in step with them. The getters
 * walk from the configuration to server, country, user and merchant, and a missing link gives
 * nothing, or 0 for the numbers, instead of an error. Fields and base URL are cached together
 * against the managed-object change generation, while the token is read afresh for each new
 * session. A token won by a re-login is carried back to the session, the user and the keychain.
 */
#include "Source/backend/KVAPIClientFactory.h"

#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVServer.h"
#include "Source/backend/model/KVUser.h"
#include "platform/foundation/Uuid.h"
#include "platform/store/ManagedObject.h"

namespace {

// A base URL worth a session: absolute, with a host.
std::optional<foundation::Url> usableURL(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto url = foundation::Url::parse(*text);
  if (!url || !url->isAbsolute() || url->host().empty()) return std::nullopt;
  return url;
}

// Absent and empty stay apart: no text gives nothing, but an empty text still gives a Secret.
std::optional<foundation::Secret> secret(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return foundation::Secret(*text);
}

}  // namespace

std::shared_ptr<KVConfiguration> KVAPIClientFactory::kv_configuration() {
  return KVConfigurationManager::sharedMananger().configuration();
}

std::shared_ptr<KVServer> KVAPIClientFactory::kv_currentServer() {
  auto configuration = kv_configuration();
  if (!configuration) return nullptr;
  // An override wins over the country's server, so platform, deployment and base URL follow it,
  // while the country code still comes from the app country.
  if (auto server = configuration->overrideServer()) return server;
  auto country = configuration->appCountry();
  return country ? country->server() : nullptr;
}

std::shared_ptr<KVUser> KVAPIClientFactory::kv_currentUser() {
  auto configuration = kv_configuration();
  return configuration ? configuration->appUser() : nullptr;
}

std::shared_ptr<KVMerchant> KVAPIClientFactory::kv_currentMerchant() {
  auto user = kv_currentUser();
  return user ? user->merchantLogin() : nullptr;
}

int KVAPIClientFactory::kv_currentPlatform() {
  auto server = kv_currentServer();
  // Beware the inverted numbering: API type 0 is the EMEA back end, platform 1.
  return server && server->apiType() == 0 ? 1 : 0;
}

int KVAPIClientFactory::kv_currentDeployment() {
  auto server = kv_currentServer();
  if (!server) return 0;
  const int type = server->deploymentType();
  // Types of 3 and above count as production: 2 stays 2, but 5 becomes 0.
  return type < 3 ? type : 0;
}

std::optional<std::string> KVAPIClientFactory::kv_currentBaseUrl() {
  auto server = kv_currentServer();
  return server ? server->url() : std::nullopt;
}

std::optional<std::string> KVAPIClientFactory::kv_currentCountryCode() {
  auto configuration = kv_configuration();
  auto country = configuration ? configuration->appCountry() : nullptr;
  return country ? country->apiCountryCode() : std::nullopt;
}

std::optional<foundation::Secret> KVAPIClientFactory::kv_currentUserToken() {
  auto user = kv_currentUser();
  return user ? secret(user->token()) : std::nullopt;
}

std::optional<std::string> KVAPIClientFactory::kv_currentUserName() {
  auto user = kv_currentUser();
  return user ? user->loginName() : std::nullopt;
}

std::optional<foundation::Secret> KVAPIClientFactory::kv_currentUserPassword() {
  auto user = kv_currentUser();
  return user ? secret(user->loginPassword()) : std::nullopt;
}

std::optional<std::string> KVAPIClientFactory::kv_currentmerchantId() {
  auto merchant = kv_currentMerchant();
  return merchant ? merchant->identifier() : std::nullopt;
}

std::optional<std::string> KVAPIClientFactory::kv_currentmerchantUUID() {
  auto merchant = kv_currentMerchant();
  return merchant ? merchant->uuid() : std::nullopt;
}

std::optional<std::string> KVAPIClientFactory::kv_currentClientId() {
  auto configuration = kv_configuration();
  return configuration ? configuration->client_id() : std::nullopt;
}

std::optional<std::string> KVAPIClientFactory::kv_currentDeviceId() {
  const std::string identifier = foundation::Uuid::vendorIdentifier();
  if (identifier.empty()) return std::nullopt;
  return identifier;
}

KVAPIClientFields KVAPIClientFactory::currentFields() {
  KVAPIClientFields fields;
  fields.platform = kv_currentPlatform();
  fields.deployment = kv_currentDeployment();
  fields.countryCode = kv_currentCountryCode();
  fields.merchantId = kv_currentmerchantId();
  fields.merchantUUID = kv_currentmerchantUUID();
  fields.clientId = kv_currentClientId();
  fields.deviceId = kv_currentDeviceId();
  fields.autoUser = kv_currentUserName();
  fields.autoPass = kv_currentUserPassword();
  return fields;
}

void KVAPIClientFactory::refreshCacheIfStale() {
  // Taken before the fields are read, so a change during the reading is not missed: if 7 is noted
  // and the change makes it 8, the next call sees 8 against 7 and reads again.
  const std::uint64_t generation = store::ManagedObject::changeGeneration();
  if (generation == cachedGeneration_) return;
  cachedFields_ = currentFields();
  cachedBaseURL_ = usableURL(kv_currentBaseUrl());
  // Reading may have made nothing new; a change made while reading shows as a later number.
  cachedGeneration_ = generation;
}

// The reference is to the member itself, which a later refresh overwrites in place, so a caller
// that needs a fixed snapshot must copy it.
const KVAPIClientFields& KVAPIClientFactory::cachedFields() {
  refreshCacheIfStale();
  // The device identifier comes from no managed object, so the generation says nothing about it
  // and it is read on every call.
  cachedFields_.deviceId = kv_currentDeviceId();
  return cachedFields_;
}

const std::optional<foundation::Url>& KVAPIClientFactory::cachedBaseURL() {
  refreshCacheIfStale();
  return cachedBaseURL_;
}

void KVAPIClientFactory::updateSessionForCurrentBaseURL() {
  const auto& url = cachedBaseURL();
  // Without a usable URL the present session stays as it is.
  if (!url) return;
  // The same base URL keeps the session and the token it holds; a change of user token alone
  // replaces nothing here.
  if (sessionManager_ && sessionManager_->baseURL() == url) return;
  auto session = std::make_shared<KVHTTPSessionManager>(url);
  session->setOAuthToken(kv_currentUserToken());
  // Assigned only once the token is set. Clients that share the old session keep it alive and go
  // on using it.
  sessionManager_ = std::move(session);
}

// Replaces the session even when the URL is unchanged, reading URL and token past the cache.
void KVAPIClientFactory::refreshSession() {
  auto session = std::make_shared<KVHTTPSessionManager>(usableURL(kv_currentBaseUrl()));
  session->setOAuthToken(kv_currentUserToken());
  sessionManager_ = std::move(session);
}

void KVAPIClientFactory::adoptRenewedToken(const KVHTTPSessionManager& from, const std::string& username,
                                           const foundation::Secret& token) {
  // Only another session with the same base URL takes the token, since it was issued by that back
  // end.
  if (sessionManager_ && sessionManager_.get() != &from && sessionManager_->baseURL() == from.baseURL()) {
    sessionManager_->setOAuthToken(token);
  }
  // The current user may have changed during the re-login; a different or absent login name leaves
  // the user untouched.
  if (auto user = kv_currentUser(); user && user->loginName() == username) {
    user->setToken(token.reveal());
    KVManagedObject::persistContext();
  }
  const auto stored = KVBasicStore::stringInKeyChainForKey(kUserNameStoreKey);
  // The write is tried only while the stored name is still this login's, so another login's stored
  // token is not overwritten. A failed write is just logged, as the updates above already stand.
  if (stored && stored->reveal() == username &&
      !KVBasicStore::setInKeyChainNilString(token, kUserTokenStoreKey)) {
    foundation::Log::warning("the renewed token could not be stored; the next start logs in again");
  }
}
