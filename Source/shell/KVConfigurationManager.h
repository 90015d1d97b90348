#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/model/KVConfiguration.h"

class KVCountry;
class KVServer;
class KVUser;

// The shared holder of the application's current configuration: the country it works in, the
// server that overrides the country's server, who is logged in (user, merchant login, place
// login) and the client identifier. The object store lives in memory only, so `autologin`
// rebuilds the login at every start from the basic store and the secret store. It also keeps
// the redemption settings, switches between administrator and staff mode, answers the access
// questions, and logs out a user whose stored token comes from the retired login scheme.
// Main thread.
class KVConfigurationManager {
 public:
  // A token of exactly this length (a textual UUID) belongs to the retired login scheme.
  static constexpr std::size_t kLegacyTokenLength = 36;

  static KVConfigurationManager& sharedMananger();

  // The configuration chosen with setConfiguration, else the first one in the store.
  std::shared_ptr<KVConfiguration> configuration() const;
  void setConfiguration(const std::shared_ptr<KVConfiguration>& configuration);
  const std::optional<KVConfigurationID>& configurationID() const { return configurationID_; }

  // Reads the "UserDefaults" resource into the configuration, the servers and the countries;
  // an unreadable file changes nothing. With a server URL override set, every server of the
  // file answers at that URL. Installs the currency formatter's application country: the
  // configuration's application country at each use.
  void loadUserDefaultsFromFile();
  // The developer's server override from the command line (nothing: the file's own URLs).
  void setServerURLOverride(std::optional<std::string> url) { serverURLOverride_ = std::move(url); }
  const std::optional<std::string>& serverURLOverride() const { return serverURLOverride_; }
  // The merchant web site's host from the command line, taken besides the file's own.
  void setWebHostOverride(std::optional<std::string> host) { webHostOverride_ = std::move(host); }
  const std::optional<std::string>& webHostOverride() const { return webHostOverride_; }
  // The hosts (lower case) of the merchant web sites whose links the application opens: the
  // "web" URL of each server of the file, the command line's web host, and the host of the
  // server override.
  std::vector<std::string> merchantWebHosts() const;

  // Rebuilds the stored login when no user is in memory; true when the user has a token (the
  // HTTP session is then rebuilt, and a merchant without UUID is refreshed at once). When it
  // restores none (and none is set aside), a login name or password left in the secret store by a
  // login that ended is removed, with a log line.
  bool autologin();
  // A start at the login screen whatever is stored (merchant-app --signed-out): the stored login
  // is left for a later start. Until a login of this run replaces it, autologin() reads nothing
  // of it but the country and server it was made in (a start after a sign-out has those too)
  // and restores no one, and a failed login leaves it as it was.
  void setStoredLoginSetAside(bool aside);
  bool storedLoginSetAside() const { return storedLoginSetAside_; }
  // True when a legacy token was found (on the user or in the stores) and removed.
  bool legacyUserLoggedOut(const std::shared_ptr<KVUser>& user);

  // Redemption settings (their meaning belongs to voucher redemption).
  long redemptionMode() const;  // 1 when nothing is stored
  void setRedemptionMode(long mode);
  long redemptionScanMode() const;  // 0 when nothing is stored
  void setRedemptionScanMode(long mode);
  long redemptionKeyboard() const;  // 0 when nothing is stored
  void setRedemptionKeyboard(long keyboard);

  // Sets the configuration's override server (nothing clears it) and rebuilds the session.
  void overrideWithServer(const std::shared_ptr<KVServer>& server);
  // Sets the application country, tells the event-tracking library, rebuilds the session.
  void setAppCountry(const std::shared_ptr<KVCountry>& country);

  // The application country's own server is of the US back end (the override does not count).
  bool isUSAPI() const;
  // The user's merchant login has access level 1 (administrator) / 2 (redemption only).
  bool canUserBeAdmin() const;
  bool isUserRedemptionOnly() const;
  // Not in staff mode, and may be administrator.
  bool isUserInAdminMode() const;
  // Staff mode = the opposite, on the user and in the basic store (the object store is not saved).
  void setUserInAdminMode(bool admin);

  std::optional<std::string> merchantName() const;
  std::optional<std::string> merchantIdentifier() const;
  std::optional<std::string> merchantPermalink() const;

 private:
  KVConfigurationManager() = default;
  std::optional<std::int64_t> accessLevel() const;
  bool restoreStoredLogin(const std::shared_ptr<KVConfiguration>& configuration, std::shared_ptr<KVUser> user);
  void forgetLeftoverLoginSecrets();
  void rebuildStoredLogin(const std::shared_ptr<KVConfiguration>& configuration);
  void restoreStoredCountryAndServer(const std::shared_ptr<KVConfiguration>& configuration);

  std::optional<KVConfigurationID> configurationID_;
  std::optional<std::string> serverURLOverride_;
  std::optional<std::string> webHostOverride_;
  std::vector<std::string> fileWebHosts_;
  bool storedLoginSetAside_ = false;
  // The set-aside login's country and server are taken once: a country chosen since stays.
  bool setAsideChoicesRestored_ = false;
};
