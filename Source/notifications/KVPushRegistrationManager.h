#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Source/notifications/KVPushRegistrationRecord.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/DataTask.h"

// Push registration: asks for remote notifications, keeps the device token, and keeps this device's
// registrations at the back end as the logins here want them. The token never reaches a log.
//
// Every event (a login's registration, a log-out on any path, a change of the stored login or its
// business, a start, an answer, a timer) only changes the record (KVPushRegistrationRecord) and
// calls reconcile(), which asks, per business, what the record's next() decides: one request at a
// time for a business, businesses apart from each other, so a withdrawal never waits behind a
// registration held at the request door. Registrations go with the login of now and wait at the
// door under a block; withdrawals go with the token of the login that ended and pass it (they act
// for no business). A withdrawal refused for its token (expired) asks a new one once with that
// login's name and password, which this run keeps in memory only. A stored login set aside at the
// start is left as it is until a start restores it.
class KVPushRegistrationManager : public KVPushRegistrationManagerProtocol {
 public:
  static constexpr const char* kTokenKey = "kTokenStoreKey";
  static constexpr long kSimulatorErrorCode = 3010;
  static constexpr double kMayLandSeconds = KVPushRegistrationRecord::kMayLandSeconds;
  static constexpr double kFirstRetrySeconds = KVPushRegistrationRecord::kFirstRetrySeconds;
  static constexpr double kLongestRetrySeconds = KVPushRegistrationRecord::kLongestRetrySeconds;
  static constexpr int kMostTries = KVPushRegistrationRecord::kMostTries;

  // The stored token text, or none.
  static std::optional<std::string> token();
  // The token data as the platform prints it, without "<", ">" and blanks.
  static std::string tokenText(const std::vector<unsigned char>& deviceToken);
  // The channels to register for the session as it is now, in order.
  static std::vector<std::string> channelsToRegister();
  // The entries of the record as the secret store holds it: business → entry (an empty object
  // when none).
  static foundation::Json record();

  void registerForRemoteNotifications() override;
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<unsigned char>& deviceToken) override;
  void didFailToRegisterForRemoteNotificationsWithError(const foundation::DomainError& error) override;
  void registerForNotificationChannels() override;
  void unregisterForNotificationChannels() override;
  void clearLocalNotifications() override;
  KVPushGate pushGate() const override;
  std::optional<double> latestBackEndTime() const override;
  std::optional<double> earliestBackEndTime() const override;
  bool heardBackEndSince(double uptime) const override;
  std::string backEndOfNow() const override;
  bool canAskBackEndTime() const override;
  bool askBackEndTime(std::function<void(KVBackEndTimeRead)> ended) override;
  void sendKeptWithdrawals() override;

  KVPushRegistrationManager();
  ~KVPushRegistrationManager() override;

 private:
  struct Credentials {
    std::string username;
    foundation::Secret password;
  };
  // A request on its way for a business: a registration, a withdrawal, or a new token for the
  // withdrawal's login.
  struct Flight {
    std::uint64_t id = 0;
    KVPushRegistrationRecord::Sent sent;
    bool registration = false;
    // Set when its login ended while it still waited at the request door: it never left.
    bool neverLeft = false;
    std::shared_ptr<net::DataTask> task;
  };
  struct State {
    std::map<std::string, Flight> flying;
    std::uint64_t flights = 0;
    // Per business, in memory: the login of this run that wants it registered, that login's
    // name and password, and where a withdrawal waits for (or has had) a renewed token.
    std::map<std::string, std::uint64_t> loginOf;
    std::map<std::string, Credentials> credentials;
    std::set<std::string> needsToken;
    std::set<std::string> renewedOnce;
    foundation::WorkHandle timer;
    bool changePosted = false;
    foundation::ObserverToken clockHeard;
    bool clockPosted = false;
    // The record holds a let-go waiting for a later answer's Date (as the last step saw it).
    bool letGoWaits = false;
  };
  // Which businesses a change keeps; every other is wanted withdrawn.
  using Keep = std::function<bool(const std::string& business, const KVPushRegistrationRecord::Entry& entry)>;
  static void reconcile(const std::shared_ptr<State>& state);
  // Asks what is wanted for the business, unless it cannot go now (no login of now for a
  // registration, an entry that cannot be read).
  static void ask(const std::shared_ptr<State>& state, KVPushRegistrationRecord& record, const std::string& business);
  static void renewToken(const std::shared_ptr<State>& state, KVPushRegistrationRecord& record,
                         const std::string& business);
  // Runs an answer: at once, or, when it came inside the request call (a request that fails at
  // once), after the pass that asked, as any other answer; that pass holds its own copy of the record.
  static void afterTheCall(bool returned, std::function<void()> answer);
  static void tokenRenewed(const std::weak_ptr<State>& weak, const std::string& business, std::uint64_t id,
                           const std::optional<foundation::Secret>& token,
                           const std::optional<foundation::DomainError>& error);
  static void answered(const std::shared_ptr<State>& state, const std::string& business, std::uint64_t id,
                       bool success, const std::optional<foundation::DomainError>& error);
  // Every business but the kept ones is wanted withdrawn, the one of `sessionBusiness` with the
  // session's token of now, and the record saved. A registration of a business so ended that
  // still waits at the request door never leaves: it is cancelled.
  static void endAllBut(const std::shared_ptr<State>& state, KVPushRegistrationRecord& record, const Keep& keep,
                        const std::optional<std::string>& sessionBusiness, const std::optional<std::string>& session);
  // The back end's time of an answer: its Date; without one, when `placed`, the latest the back
  // end's clock can read now; none when neither is known.
  static std::optional<KVPushRegistrationRecord::BackEndTime> backEndTimeOf(const std::string& baseURL,
                                                                            const std::shared_ptr<net::DataTask>& task,
                                                                            bool placed);
  static void storedLoginChanged(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_ = std::make_shared<State>();
};
