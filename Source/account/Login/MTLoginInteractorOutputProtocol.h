/*
 * Declares the answers to logins, password resets and password checks, as a success and a failure
 * call for each. One call runs the other way: the interactor fetches the recoverer first, because
 * the login error is built with it.
 */
#pragma once

#include <memory>
#include <string>

class MTLoginError;
class MTLoginErrorRecovererProtocol;
class MTLoginUserDO;

// What the login interactor tells its presenter.
class MTLoginInteractorOutputProtocol {
 public:
  virtual ~MTLoginInteractorOutputProtocol() = default;
  virtual void didAuthorizeUser(const std::shared_ptr<MTLoginUserDO>& user) = 0;
  virtual void didFailAuthorizeUser(const MTLoginError& error, long attempt) = 0;
  virtual void didResetPassword(const std::string& email) = 0;
  virtual void didFailResetPassword(const MTLoginError& error) = 0;
  virtual std::shared_ptr<MTLoginErrorRecovererProtocol> getLoginErrorRecoverer() = 0;
  virtual void didVerifyUser() = 0;
  virtual void didFailVerifyUser(const MTLoginError& error, long attempt) = 0;
};
