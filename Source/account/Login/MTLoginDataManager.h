#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/account/Login/MTLoginDataManagerInputProtocol.h"

// The login module's only link to the REST clients and the configuration: logs a user in with
// two requests (token, then merchant accounts), persists and removes the login state, resets
// passwords, checks the administrator's password and offers the application country.
class MTLoginDataManager : public MTLoginDataManagerInputProtocol,
                           public std::enable_shared_from_this<MTLoginDataManager> {
 public:
  void authenticateUser(const std::string& loginName, const foundation::Secret& password,
                        AuthenticationCompletion completion) override;
  bool persistLoginInfo() override;
  // The login could not be kept on this device (its defaults were not saved).
  static foundation::DomainError notSavedError();
  void logout() override;
  bool storedLoginSetAside() override;
  void forgetLoginAttempt() override;
  void resetPassword(const std::string& email, FlagCompletion completion) override;
  void getMessages() override;
  bool autologin() override;
  std::shared_ptr<KVUser> appUser() override;
  // The configuration's country; on the first call in the process without one, the carrier's guess.
  std::shared_ptr<KVCountry> appCountry() override;
  std::shared_ptr<KVServer> overrideServer() override;
  void setAppCountryWithIdentifier(const std::string& identifier) override;
  void verifyUser(const std::string& loginName, const foundation::Secret& password, FlagCompletion completion) override;

  // The country code of the mobile carrier (none on a desktop) and the first preferred language.
  using TextProvider = std::function<std::optional<std::string>()>;
  static void setCarrierCountryCodeProvider(TextProvider provider);
  static void setPreferredLanguageProvider(TextProvider provider);
  // The catalogue identifier a carrier's code stands for ("GB" is "UK"; "CA" with French is "CA_FR").
  static std::optional<std::string> countryIdentifierForCarrierCode(const std::optional<std::string>& code,
                                                                    const std::optional<std::string>& language);
  // Lets the next appCountry guess again (tests).
  static void resetCountryGuessForTesting();

 private:
  std::optional<std::string> mt_SIMCountryCode() const;
  // False (nothing of the login stored) when the defaults cannot be saved.
  bool mt_loggedInWithUser(const std::shared_ptr<KVUser>& user);
  // The session's token and the user's secrets in memory go; the stores are not touched.
  void mt_endSessionInMemory();
  static void mt_updateTrackingForUserId(const std::optional<std::string>& userId,
                                         const std::optional<std::string>& merchantId);
};
