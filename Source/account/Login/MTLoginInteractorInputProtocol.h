#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Log.h"

class MTLoginCountryDO;
class MTLoginUserDO;

// The login module's use cases, as the presenter asks for them.
class MTLoginInteractorInputProtocol {
 public:
  virtual ~MTLoginInteractorInputProtocol() = default;
  virtual bool autologin() = 0;
  virtual void requestLogin(const std::string& loginName, const foundation::Secret& password) = 0;
  virtual void requestResetPassword(const std::string& email) = 0;
  // `usedScheme` (may be null) learns whether the consumer application itself was opened.
  virtual bool openConsumerApp(bool* usedScheme) = 0;
  virtual void softResetLoginAttempts(bool keepHelp) = 0;
  virtual void setLoginAttemptsCount(long count) = 0;
  virtual long loginAttemptsCount() const = 0;
  virtual std::shared_ptr<MTLoginUserDO> currentUser() = 0;
  virtual std::shared_ptr<MTLoginCountryDO> selectedCountry() = 0;
  virtual bool isServerOverridden() = 0;
  virtual void setAppCountryWithIdentifier(const std::string& identifier) = 0;
  virtual void requestVerifyUser(const std::string& loginName, const foundation::Secret& password) = 0;
  virtual bool logoutCurrentUser() = 0;
  virtual void cancelLogin() = 0;
};
