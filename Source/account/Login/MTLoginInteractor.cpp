/*
 * Turns the presenter's login requests into data manager calls and reports the outcomes back
 * through the presenter. A request passes a callback to the data manager; the callback counts
 * rejected credentials, builds the login error from that count and tells the presenter. Login and
 * the password check share the one counter, so failures in either move the user towards the same
 * help. A login counts as successful only after it has been persisted, and a failed one is cleaned
 * up before the presenter hears of it. Without a data manager the requests return silently and no
 * answer follows.
 */
#include "Source/account/Login/MTLoginInteractor.h"

#include "Source/account/Login/MTLoginCountryDO.h"
#include "Source/account/Login/MTLoginDataManager.h"
#include "Source/account/Login/MTLoginError.h"
#include "Source/account/Login/MTLoginUserDO.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/KVGroundControlManager.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/MTGroundControl.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/tracking/Tracking.h"
#include "platform/ui/Application.h"

namespace {

// The one code that raises the attempt count; other failures leave it as it was, so a lost
// connection does not bring the user closer to the password help.
constexpr long kInvalidCredentials = 5000;

// An empty optional becomes null, and loginErrorWithError reads null as "no merchant". A login
// that ends without an error but with an empty merchant list therefore arrives there as null and
// gives code 65.
std::shared_ptr<const foundation::DomainError> shared(const std::optional<foundation::DomainError>& error) {
  return error ? std::make_shared<foundation::DomainError>(*error) : nullptr;
}

}  // namespace

bool MTLoginInteractor::autologin() {
  auto manager = dataManager();
  return manager && manager->autologin();
}

void MTLoginInteractor::requestLogin(const std::string& loginName, const foundation::Secret& password) {
  auto manager = dataManager();
  if (!manager) return;
  // The callback holds the interactor and the data manager, so both live until the answer comes,
  // even if the screen has gone. The presenter is looked up only then and may be null, hence the
  // checks on it.
  auto self = shared_from_this();
  manager->authenticateUser(
      loginName, password,
      [self, manager](const std::vector<std::shared_ptr<KVMerchant>>& merchants,
                      const std::optional<foundation::DomainError>& error) {
        auto user = manager->appUser();
        auto presenter = self->presenter();
        std::optional<foundation::DomainError> failure = error;
        if (!error && !merchants.empty()) {
          KVGroundControlManager::checkAppStatusForced(true);
          // The last merchant in the list becomes the login's merchant, so of three the third is
          // taken. It has to be set before persistLoginInfo runs, or the stored login would lack
          // it.
          if (user) user->setMerchantLogin(merchants.back());
          if (manager->persistLoginInfo()) {
            // The login's country and business are known now: where the application may not be
            // used, its block comes at once and nothing more of it goes to the marketplace.
            KVCountryBlocker::blockILCountry();
            if (presenter) presenter->didAuthorizeUser(mt_createLoginUserWithUser(user));
            return;
          }
          // A login that would not be there at the next start is no login.
          failure = MTLoginDataManager::notSavedError();
        }
        // The label stays NET_ERROR unless the code says otherwise: 5000 gives NET_ERROR_AUTH,
        // while 2000, 3000 and 4000 give APP_ERROR. An empty merchant list has no code and keeps
        // NET_ERROR.
        std::string label = "NET_ERROR";
        if (failure) {
          const long code = failure->code();
          if (code == kInvalidCredentials) {
            label = "NET_ERROR_AUTH";
            ++self->loginAttemptsCount_;
          } else if (code == 2000 || code == 3000 || code == 4000) {
            label = "APP_ERROR";
          }
        }
        Tracking::GASendEventWithCategory("LOGIN", "LOGIN_ERROR", label, std::nullopt);
        auto recoverer = presenter ? presenter->getLoginErrorRecoverer() : nullptr;
        // Uses the count already raised above: the second rejected password arrives as 2, equal to
        // kHelpThreshold, and gives code 66; the fourth arrives as 4 and gives 67.
        const auto loginError = MTLoginError::loginErrorWithError(shared(failure), self->loginAttemptsCount_, recoverer);
        // Whatever the failed login left behind (a token from the first request) goes. A stored
        // login that this start set aside, and the attempt did not replace, is not the attempt's:
        // it stays for a later start, and so does this device's push registration for it.
        if (manager->storedLoginSetAside()) {
          // Does the same experiment reset as logoutCurrentUser, but leaves out the push
          // unregistration and the data manager's logout, which belong to the stored login.
          MTGroundControl::sharedInstance().resetExperiments();
          manager->forgetLoginAttempt();
        } else {
          self->logoutCurrentUser();
        }
        if (presenter) presenter->didFailAuthorizeUser(loginError, self->loginAttemptsCount_);
      });
}

void MTLoginInteractor::requestVerifyUser(const std::string& loginName, const foundation::Secret& password) {
  auto manager = dataManager();
  if (!manager) return;
  auto self = shared_from_this();
  // Unlike a failed login, a failed check logs nobody out: it only counts the attempt and reports
  // it.
  manager->verifyUser(loginName, password, [self](bool success, const std::optional<foundation::DomainError>& error) {
    auto presenter = self->presenter();
    if (success && !error) {
      if (presenter) presenter->didVerifyUser();
      return;
    }
    if (error && error->code() == kInvalidCredentials) ++self->loginAttemptsCount_;
    auto recoverer = presenter ? presenter->getLoginErrorRecoverer() : nullptr;
    // A refusal without an error still counts as a failure of the check.
    auto underlying = error ? shared(error) : std::make_shared<foundation::DomainError>("KVError", 1000);
    // The underlying error is never null here, so a refused check cannot be mistaken for the "no
    // merchant" case.
    const auto loginError = MTLoginError::loginErrorWithError(underlying, self->loginAttemptsCount_, recoverer);
    if (presenter) presenter->didFailVerifyUser(loginError, self->loginAttemptsCount_);
  });
}

void MTLoginInteractor::requestResetPassword(const std::string& email) {
  auto manager = dataManager();
  if (!manager) return;
  auto self = shared_from_this();
  manager->resetPassword(email, [self, email](bool success, const std::optional<foundation::DomainError>& error) {
    auto presenter = self->presenter();
    if (!presenter) return;
    if (success && !error) {
      presenter->didResetPassword(email);
    } else {
      auto underlying = error ? shared(error) : std::make_shared<foundation::DomainError>("KVError", 1000);
      presenter->didFailResetPassword(MTLoginError::resetPasswordErrorWithError(underlying, email));
    }
  });
}

bool MTLoginInteractor::openConsumerApp(bool* usedScheme) {
  auto& application = ui::Application::shared();
  // Once the scheme can be opened the store page is no longer tried, even if openURL then returns
  // false. usedScheme tells which of the two addresses was chosen, and the return value tells
  // whether opening it worked.
  if (application.canOpenURL(kConsumerAppURL)) {
    if (usedScheme) *usedScheme = true;
    return application.openURL(kConsumerAppURL);
  }
  if (usedScheme) *usedScheme = false;
  if (application.canOpenURL(kConsumerAppStoreURL)) return application.openURL(kConsumerAppStoreURL);
  return false;
}

void MTLoginInteractor::softResetLoginAttempts(bool keepHelp) {
  // Falls back to 2 rather than 0 when help was already due or is to be kept. From 4 the count
  // returns to 2, so two more rejected passwords reach 4 and the many-attempts help again; from 1
  // without keepHelp it becomes 0.
  loginAttemptsCount_ = (loginAttemptsCount_ >= 3 || keepHelp) ? MTLoginError::kHelpThreshold : 0;
}

std::shared_ptr<MTLoginUserDO> MTLoginInteractor::currentUser() {
  auto manager = dataManager();
  return mt_createLoginUserWithUser(manager ? manager->appUser() : nullptr);
}

std::shared_ptr<MTLoginCountryDO> MTLoginInteractor::selectedCountry() {
  auto manager = dataManager();
  return mt_createLoginCountryWithCountry(manager ? manager->appCountry() : nullptr);
}

bool MTLoginInteractor::isServerOverridden() {
  auto manager = dataManager();
  return manager && manager->overrideServer() != nullptr;
}

void MTLoginInteractor::setAppCountryWithIdentifier(const std::string& identifier) {
  if (auto manager = dataManager()) manager->setAppCountryWithIdentifier(identifier);
}

bool MTLoginInteractor::logoutCurrentUser() {
  // Experiments and push channels are reset even when there is no data manager, and the result is
  // true in that case too. requestLogin also comes through here to clear a failed attempt.
  MTGroundControl::sharedInstance().resetExperiments();
  KVPushRegistrationManagerProtocol::shared().unregisterForNotificationChannels();
  if (auto manager = dataManager()) manager->logout();
  return true;
}

void MTLoginInteractor::cancelLogin() { MTNotificationManager::postCleanupDeeplinkDataNotification(); }

std::shared_ptr<MTLoginUserDO> MTLoginInteractor::mt_createLoginUserWithUser(const std::shared_ptr<KVUser>& user) {
  // Null passes through as null, which is how callers of currentUser learn that nobody is logged
  // in.
  if (!user) return nullptr;
  return MTLoginUserDO::loginUserWithIdentifier(user->identifier(), user->loginName(), std::nullopt, user->token());
}

std::shared_ptr<MTLoginCountryDO> MTLoginInteractor::mt_createLoginCountryWithCountry(
    const std::shared_ptr<KVCountry>& country) {
  if (!country) return nullptr;
  return MTLoginCountryDO::loginCountryWithIdentifier(country->identifier(), country->title(), country->supportEmail());
}
