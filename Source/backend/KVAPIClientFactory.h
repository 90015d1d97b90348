#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVAPIClient.h"
#include "Source/backend/KVHTTPSessionManager.h"
#include "platform/foundation/Log.h"

class KVConfiguration;
class KVMerchant;
class KVServer;
class KVUser;

// Builds each client from the configuration as it is at that moment, and keeps one HTTP session
// for the current base URL: replaced when the base URL changes (at the next client) and on every
// refresh, and given the stored user's token when it is made. Main thread only.
class KVAPIClientFactory {
 public:
  // A new client of the family for the current platform, with its fields and the current session.
  template <class Family>
  std::shared_ptr<Family> APIClientForClass() {
    std::shared_ptr<Family> client = KVAPIClient::APIClientWithPlatform<Family>(cachedFields());
    updateSessionForCurrentBaseURL();
    if (client) client->setSessionManager(sessionManager_);
    return client;
  }

  // A new session for the current base URL, even an unchanged one, with the stored user's token.
  void refreshSession();
  const std::shared_ptr<KVHTTPSessionManager>& sessionManager() const { return sessionManager_; }

  // After the pipeline's re-login for `username` put `token` in `from`: the current session for
  // the same base URL takes it too, and so do the current user of that login name and the stored
  // login of that name (secret store only). Nothing else of the login changes.
  void adoptRenewedToken(const KVHTTPSessionManager& from, const std::string& username,
                         const foundation::Secret& token);

  // Each reads one value of the current configuration afresh; a missing link gives nothing.
  static std::shared_ptr<KVConfiguration> kv_configuration();
  static std::shared_ptr<KVServer> kv_currentServer();
  static std::shared_ptr<KVUser> kv_currentUser();
  static std::shared_ptr<KVMerchant> kv_currentMerchant();
  static int kv_currentPlatform();
  static int kv_currentDeployment();
  static std::optional<std::string> kv_currentBaseUrl();
  static std::optional<std::string> kv_currentCountryCode();
  static std::optional<foundation::Secret> kv_currentUserToken();
  static std::optional<std::string> kv_currentUserName();
  static std::optional<foundation::Secret> kv_currentUserPassword();
  static std::optional<std::string> kv_currentmerchantId();
  static std::optional<std::string> kv_currentmerchantUUID();
  static std::optional<std::string> kv_currentClientId();
  static std::optional<std::string> kv_currentDeviceId();

 private:
  static KVAPIClientFields currentFields();
  // The configuration's part of the fields and the base URL, read again only after the store
  // changed (any object, a context made or ended, another configuration chosen); the device
  // identifier is read every time.
  const KVAPIClientFields& cachedFields();
  const std::optional<foundation::Url>& cachedBaseURL();
  void refreshCacheIfStale();
  void updateSessionForCurrentBaseURL();

  std::shared_ptr<KVHTTPSessionManager> sessionManager_;
  std::uint64_t cachedGeneration_ = 0;
  KVAPIClientFields cachedFields_;
  std::optional<foundation::Url> cachedBaseURL_;
};
