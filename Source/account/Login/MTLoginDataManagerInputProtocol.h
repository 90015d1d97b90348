#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DomainError.h"
#include "platform/foundation/Log.h"

class KVCountry;
class KVMerchant;
class KVServer;
class KVUser;

// What the login interactor asks of its data manager: the REST clients, the configuration and
// the stored login state.
class MTLoginDataManagerInputProtocol {
 public:
  using AuthenticationCompletion = std::function<void(const std::vector<std::shared_ptr<KVMerchant>>& merchants,
                                                      const std::optional<foundation::DomainError>& error)>;
  using FlagCompletion = std::function<void(bool success, const std::optional<foundation::DomainError>& error)>;

  virtual ~MTLoginDataManagerInputProtocol() = default;
  virtual void authenticateUser(const std::string& loginName, const foundation::Secret& password,
                                AuthenticationCompletion completion) = 0;
  // Stores the login (defaults first, then the secrets); false when the defaults could not be
  // saved: then nothing of it is stored and the earlier stored login stays as it was.
  virtual bool persistLoginInfo() = 0;
  virtual void logout() = 0;
  // Whether the stored login belongs to an earlier start that this one set aside (a start at the
  // login screen whatever is stored) and no login of this run has replaced it yet.
  virtual bool storedLoginSetAside() = 0;
  // After a failed login while the stored login is set aside: what the attempt left in memory
  // (the token of its first request) goes, and the stored login stays as it was.
  virtual void forgetLoginAttempt() = 0;
  virtual void resetPassword(const std::string& email, FlagCompletion completion) = 0;
  virtual void getMessages() = 0;
  virtual bool autologin() = 0;
  virtual std::shared_ptr<KVUser> appUser() = 0;
  virtual std::shared_ptr<KVCountry> appCountry() = 0;
  virtual std::shared_ptr<KVServer> overrideServer() = 0;
  virtual void setAppCountryWithIdentifier(const std::string& identifier) = 0;
  virtual void verifyUser(const std::string& loginName, const foundation::Secret& password,
                          FlagCompletion completion) = 0;
};
