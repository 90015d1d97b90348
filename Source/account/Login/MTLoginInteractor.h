/*
 * Declares the interactor between the login presenter and the login data manager. Requests come in
 * through the input protocol and answers leave through the output protocol, mostly from callbacks
 * that run later. Those callbacks hold the object through shared_from_this, so it must be owned by
 * a shared_ptr before a login, reset or password check is requested.
 */
#pragma once

#include <memory>
#include <string>

#include "Source/account/Login/MTLoginDataManager.h"
#include "Source/account/Login/MTLoginInteractorInputProtocol.h"
#include "Source/account/Login/MTLoginInteractorOutputProtocol.h"
#include "Source/shell/module/MTInteractor.h"

class KVCountry;
class KVUser;

// Logging in, the administrator's password check, password resets, logout, the consumer
// application, and the count of failed attempts that decides which help the screen offers.
class MTLoginInteractor : public MTInteractor<MTLoginInteractorOutputProtocol, MTLoginDataManagerInputProtocol>,
                          public MTLoginInteractorInputProtocol,
                          public std::enable_shared_from_this<MTLoginInteractor> {
 public:
  using DataManager = MTLoginDataManager;

  // The consumer application's scheme and its page in the application store.
  static constexpr const char* kConsumerAppURL = "kolvane://";
  static constexpr const char* kConsumerAppStoreURL = "https://apps.kolvane.example/consumer";

  bool autologin() override;
  void requestLogin(const std::string& loginName, const foundation::Secret& password) override;
  void requestResetPassword(const std::string& email) override;
  bool openConsumerApp(bool* usedScheme) override;
  void softResetLoginAttempts(bool keepHelp) override;
  // Stores the count as given, without a range check; the next rejected password adds one to it.
  void setLoginAttemptsCount(long count) override { loginAttemptsCount_ = count; }
  long loginAttemptsCount() const override { return loginAttemptsCount_; }
  std::shared_ptr<MTLoginUserDO> currentUser() override;
  std::shared_ptr<MTLoginCountryDO> selectedCountry() override;
  bool isServerOverridden() override;
  void setAppCountryWithIdentifier(const std::string& identifier) override;
  void requestVerifyUser(const std::string& loginName, const foundation::Secret& password) override;
  bool logoutCurrentUser() override;
  void cancelLogin() override;

 private:
  // Static, so the login callback can call it without capturing a raw this.
  static std::shared_ptr<MTLoginUserDO> mt_createLoginUserWithUser(const std::shared_ptr<KVUser>& user);
  static std::shared_ptr<MTLoginCountryDO> mt_createLoginCountryWithCountry(const std::shared_ptr<KVCountry>& country);

  // Raised by rejected credentials in requestLogin and requestVerifyUser. A successful login does
  // not clear it; only softResetLoginAttempts and setLoginAttemptsCount set it back.
  long loginAttemptsCount_ = 0;
};
