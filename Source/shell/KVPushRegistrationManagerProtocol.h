#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/DomainError.h"

// Push registration as the shell uses it: asking for remote notifications, the platform's token
// and failure callbacks, and registering the push channels again. The notifications subsystem
// installs the real one with setShared(); until then a stand-in only logs.
class KVPushRegistrationManagerProtocol {
 public:
  virtual ~KVPushRegistrationManagerProtocol() = default;

  virtual void registerForRemoteNotifications() = 0;
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<unsigned char>& deviceToken) = 0;
  virtual void didFailToRegisterForRemoteNotificationsWithError(const foundation::DomainError& error) = 0;
  virtual void registerForNotificationChannels() = 0;
  // At the end of a login (confirmed, before the session goes): the device stops receiving the
  // channels of the login's businesses.
  virtual void unregisterForNotificationChannels() {}
  // At start, once the settings are read: what earlier runs could not finish goes at once (and
  // what was on its way when they ended is asked once more after it could have landed), and so
  // do the withdrawals of businesses whose login ended without one.
  virtual void sendKeptWithdrawals() {}
  // On a change of merchant: the local reminders of the previous merchant go.
  virtual void clearLocalNotifications() {}
  // Whether a push that comes now is for the business logged in. Pushes name no merchant: only
  // while this device's registration for the business now current is confirmed and no other
  // business may still hold the device.
  virtual bool pushesAreForCurrentBusiness() const { return true; }

  static KVPushRegistrationManagerProtocol& shared();
  // Null puts the stand-in back.
  static void setShared(std::shared_ptr<KVPushRegistrationManagerProtocol> manager);
};
