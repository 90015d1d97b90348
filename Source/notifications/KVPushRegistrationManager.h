#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/MTNoticeBusiness.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/DataTask.h"

// Push registration: asks for remote notifications, keeps the device token, tells the back end
// which channels this device wants for the logged-in merchant, and withdraws them when that
// login ends. The token never reaches a log. Requests go out one at a time, in the order asked:
// two in flight may reach the back end in either order, and it keeps the last to arrive. A login
// asks more than once (the merchant's set-up, the device token's arrival, the merchant information
// check): a registration the back end has already accepted, the same merchant, device, channels
// and token, is not sent again when its turn comes; after a failure or a different one it is.
// After a sign-out or a change of business, pushes count as the business's own only once the
// back end has taken a registration for it since (accepted, or already held when its turn came).
//
// The back end keeps one registration per business and device (the business is in the path), so
// what this device may be registered for is kept as a record in the secret store, one entry per
// business, each with the token of the login that asked it: asked, answered, given up without an
// answer, or to be withdrawn. An entry is written when its registration leaves, before the
// answer. Every end of a login (a log-out on any path, a change of business, the country block,
// a stored login replaced by a login of the run) marks its businesses to be withdrawn, with its
// own token; a login that never asked a registration here adds nothing and withdraws nothing.
// An entry leaves only once the back end has let the device go: its withdrawal answered with
// success, or a later registration of this device for the same business accepted. No answer,
// 408, 429 and 5xx keep it, tried again with growing waits and at every start; a 401 is tried
// once more with a renewed token where this run still has the ended login's credentials; any
// other refusal, or too many tries, ends it with a warning that the device may still be
// registered. A registration given up without an answer may still land: the withdrawal after it
// goes once more once it could have. Withdrawals pass a block: they act for no business.
class KVPushAPIClient;

class KVPushRegistrationManager : public KVPushRegistrationManagerProtocol {
 public:
  static constexpr const char* kTokenKey = "kTokenStoreKey";
  static constexpr long kSimulatorErrorCode = 3010;
  // Seconds after a registration was given up without an answer during which it may still land.
  static constexpr double kMayLandSeconds = 240;
  // The wait before a withdrawal that got no answer goes again; it doubles with each try, up to
  // the longest.
  static constexpr double kFirstRetrySeconds = 30;
  static constexpr double kLongestRetrySeconds = 1800;
  // Tries of one withdrawal, over every run, before it is given up.
  static constexpr int kMostTries = 8;

  // The stored token text, or none.
  static std::optional<std::string> token();
  // The token data as the platform prints it, without "<", ">" and blanks.
  static std::string tokenText(const std::vector<unsigned char>& deviceToken);
  // The channels to register for the session as it is now, in order.
  static std::vector<std::string> channelsToRegister();
  // The record as the secret store holds it: business → entry (an empty object when none).
  static foundation::Json record();

  void registerForRemoteNotifications() override;
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<unsigned char>& deviceToken) override;
  void didFailToRegisterForRemoteNotificationsWithError(const foundation::DomainError& error) override;
  void registerForNotificationChannels() override;
  void unregisterForNotificationChannels() override;
  void clearLocalNotifications() override;
  bool pushesAreForCurrentBusiness() const override;
  void sendKeptWithdrawals() override;

  KVPushRegistrationManager();
  ~KVPushRegistrationManager() override;

 private:
  // The ended login's name and password, in memory only: a withdrawal refused for its token
  // (expired) asks a new one once with them.
  struct Credentials {
    std::string username;
    foundation::Secret password;
  };
  struct Item {
    // A registration: the merchant's client at the time it was asked for. None: a withdrawal.
    std::shared_ptr<KVPushAPIClient> client;
    std::vector<std::string> channels;
    std::string token;
    // The login it was asked in (KVTokenRenewal), and its place among the ones asked.
    std::uint64_t login = 0;
    std::uint64_t order = 0;
    // A withdrawal: the business of the record it withdraws.
    std::string business;
    bool renewed = false;
    // Set when its login ended while it still waited at the request door: it never left.
    bool neverLeft = false;
    std::shared_ptr<net::DataTask> task;
  };
  // What a registration asks of the back end: where it goes (platform, country, merchant,
  // device) and what it sends.
  using Request = std::vector<std::optional<std::string>>;
  static Request requestOf(const Item& registration);
  struct Sequence {
    std::deque<Item> waiting;
    std::shared_ptr<Item> sending;
    // The last one the back end accepted; nothing after a failure.
    std::optional<Request> accepted;
    // The merchant the back end sends this device's pushes for, and when it took that on.
    std::optional<std::string> acceptedMerchant;
    MTNoticeBusiness acceptedAt;
    std::uint64_t asked = 0;
    // Businesses whose withdrawal waits or is on its way, and the timers of those to try again.
    std::set<std::string> withdrawing;
    std::map<std::string, foundation::WorkHandle> retries;
    std::map<std::string, Credentials> credentials;
  };
  void send(Item item);
  static void sendNext(const std::shared_ptr<Sequence>& sequence);
  static void sendRegistration(const std::shared_ptr<Sequence>& sequence, const std::shared_ptr<Item>& next);
  static void sendWithdrawal(const std::shared_ptr<Sequence>& sequence, const std::shared_ptr<Item>& next);
  static void registrationAnswered(Sequence& sequence, const Item& registration,
                                   const std::optional<foundation::DomainError>& error);
  static void withdrawalAnswered(const std::shared_ptr<Sequence>& sequence, const std::shared_ptr<Item>& withdrawal,
                                 const std::optional<foundation::DomainError>& error);
  // Queues the withdrawal of each entry marked to be withdrawn that is not on its way already;
  // `first`: before anything waiting (a start's).
  static void queueWithdrawals(const std::shared_ptr<Sequence>& sequence, bool first);
  static void retryLater(const std::shared_ptr<Sequence>& sequence, const std::string& business, double seconds);
  // Marks every entry but the two businesses' to be withdrawn (those asked by the login of now
  // keep its credentials for a renewal); whether any was.
  static bool markEnded(Sequence& sequence, foundation::Json& record, const std::optional<std::string>& keep,
                        const std::optional<std::string>& alsoKeep);
  // The stored login changed (replaced, another business): what no login holds any more goes.
  static void storedLoginChanged(const std::shared_ptr<Sequence>& sequence);
  // The same, written and sent.
  static void endLoginsBut(const std::shared_ptr<Sequence>& sequence, const std::string& keep,
                           const std::optional<std::string>& alsoKeep);
  // The back end holds this registration now.
  static void held(Sequence& sequence, const Item& registration);
  // Whether the record holds the logged-in business as registered by this login.
  static bool registeredNow();

  std::shared_ptr<Sequence> sequence_ = std::make_shared<Sequence>();
  // Until the stretch it was made in ends, the registration the device had at launch holds.
  MTNoticeBusiness madeIn_ = MTNoticeBusiness::current();
};
