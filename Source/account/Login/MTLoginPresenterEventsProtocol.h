#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/account/Login/MTLoginErrorRecovererProtocol.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/foundation/Log.h"

class MTLoginCountryDO;
class MTLoginUserDO;

// The login presenter as its screens see it: the router's part (delegate, automatic login,
// logout, the screen) and the screens' events.
class MTLoginPresenterEventsProtocol : public MTLoginPresenterProtocol, public MTLoginErrorRecovererProtocol {
 public:
  virtual std::shared_ptr<MTLoginUserDO> loginUser() = 0;
  virtual std::shared_ptr<MTLoginCountryDO> loginCountry() = 0;
  virtual bool overridenServer() = 0;
  virtual void eventLoginWithEmail(const std::string& email, const foundation::Secret& password) = 0;
  virtual void eventLoadCountrySelector() = 0;
  virtual void eventShowSettings() = 0;
  virtual void eventCancelLogin() = 0;
  virtual void eventVerifyUserWithEmail(const std::string& email, const foundation::Secret& password) = 0;
  virtual bool adminLoginView() const = 0;
};
