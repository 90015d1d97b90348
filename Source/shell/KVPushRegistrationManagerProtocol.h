#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DomainError.h"

// Posted (main thread, after the change) when what this device's registrations say of pushes may
// have changed: a push waiting for it is judged again.
inline constexpr char KVPushRegistrationsDidChangeNotification[] = "KVPushRegistrationsDidChangeNotification";

// How pushes read for the business logged in. Pushes name no business but carry the back end's
// time of their event: none count (closed: no login, or this device is not to be registered for
// it), it is not known yet (undecided: another business may still hold the device, or the
// registration is not answered), or those the back end sent after `after` count (open).
struct KVPushGate {
  enum class State { closed, undecided, open };
  State state = State::open;
  double after = -std::numeric_limits<double>::infinity();
  // What an undecided gate waits for, as the log says it.
  const char* waitsFor = "";
};

// How a read of the back end's time ended, by its own answer: a readable Date (whatever the
// status); an answer from 100 to 499 without one; or no word of the back end (a 5xx without a
// Date, which a gateway may say for it, or no answer at all).
enum class KVBackEndTimeRead { dated, undated, noWord };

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
  // How a push that comes now reads for the business logged in.
  virtual KVPushGate pushGate() const { return {}; }
  // The latest the clock of the back end of the business logged in can read now (seconds since
  // 2001), from this run's answers; none before one with a Date.
  virtual std::optional<double> latestBackEndTime() const { return std::nullopt; }
  // The earliest it can read now, by its newest answer with a Date; none before one.
  virtual std::optional<double> earliestBackEndTime() const { return std::nullopt; }
  // Whether that back end answered with a Date a request that left after `uptime` (the run
  // loop's monotonic clock): the latest it can read is then no older than that moment.
  virtual bool heardBackEndSince(double /*uptime*/) const { return true; }
  // The back end of the business logged in (its base URL); empty when none. Reads of its time
  // count for it alone.
  virtual std::string backEndOfNow() const { return {}; }
  // Whether askBackEndTime can ask now (a login with a client for it).
  virtual bool canAskBackEndTime() const { return false; }
  // Asks that back end, through the login of now and the request door, one read whose answer
  // changes neither the login nor its registrations, for its Date. `ended` runs once (on a later
  // pass of the loop) with how its own answer ended. False, and `ended` never runs, when no login
  // can ask it.
  virtual bool askBackEndTime(std::function<void(KVBackEndTimeRead)> /*ended*/) { return false; }
  // Whether pushes the back end sends from now on count for the business logged in.
  bool pushesAreForCurrentBusiness() const { return pushGate().state == KVPushGate::State::open; }

  static KVPushRegistrationManagerProtocol& shared();
  // Null puts the stand-in back.
  static void setShared(std::shared_ptr<KVPushRegistrationManagerProtocol> manager);
};
