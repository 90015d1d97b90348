#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/MTNoticeBusiness.h"

// Push registration: asks for remote notifications, keeps the device token, tells the back end
// which channels this device wants for the logged-in merchant, and withdraws them at logout.
// The token never reaches a log. Registrations go out one at a time, in the order asked: two in
// flight may reach the back end in either order, and it keeps the last to arrive. A login asks
// more than once (the merchant's set-up, the device token's arrival, the merchant information
// check): a registration the back end has already accepted, the same merchant, device, channels
// and token, is not sent again when its turn comes; after a failure or a different one it is.
// After a sign-out or a change of business, pushes count as the business's own only once the
// back end has taken a registration for it since (accepted, or already held when its turn came).
//
// A sign-out's withdrawal is made with the login that ends, when it is asked: it waits behind the
// registrations asked before it (their answer, failure or loss) and goes with that login's token
// even though the login has ended by its turn; a registration of an ended login still waiting is
// never sent. One withdrawal per login. Until the back end has answered it, the withdrawal is kept
// in the secret store (it carries the login's token): one that could not go (no connection, a
// quit first, no answer) goes first at the next start, unless a registration of this device asked
// after it has been accepted since.
class KVPushAPIClient;

class KVPushRegistrationManager : public KVPushRegistrationManagerProtocol {
 public:
  static constexpr const char* kTokenKey = "kTokenStoreKey";
  static constexpr long kSimulatorErrorCode = 3010;

  // The stored token text, or none.
  static std::optional<std::string> token();
  // The token data as the platform prints it, without "<", ">" and blanks.
  static std::string tokenText(const std::vector<unsigned char>& deviceToken);
  // The channels to register for the session as it is now, in order.
  static std::vector<std::string> channelsToRegister();

  void registerForRemoteNotifications() override;
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<unsigned char>& deviceToken) override;
  void didFailToRegisterForRemoteNotificationsWithError(const foundation::DomainError& error) override;
  void registerForNotificationChannels() override;
  void unregisterForNotificationChannels() override;
  void clearLocalNotifications() override;
  bool pushesAreForCurrentBusiness() const override;
  void sendKeptWithdrawal() override;

 private:
  struct Registration {
    std::shared_ptr<KVPushAPIClient> client;  // the merchant's at the time it was asked for
    std::vector<std::string> channels;
    std::string token;
    // The login it was asked in (KVTokenRenewal), and its place among the ones asked.
    std::uint64_t login = 0;
    std::uint64_t order = 0;
    // A withdrawal: its entry in the secret store.
    std::optional<std::string> keptAs;
  };
  // What a registration asks of the back end: where it goes (platform, country, merchant,
  // device) and what it sends.
  using Request = std::vector<std::optional<std::string>>;
  static Request requestOf(const Registration& registration);
  struct Sequence {
    std::deque<Registration> waiting;
    bool sending = false;
    // The last one the back end accepted; nothing after a failure.
    std::optional<Request> accepted;
    // The merchant the back end sends this device's pushes for, and when it took that on.
    std::optional<std::string> acceptedMerchant;
    MTNoticeBusiness acceptedAt;
    std::uint64_t asked = 0;
    // The withdrawal kept in the secret store, and where it stands among the ones asked (0: kept
    // from an earlier run).
    std::optional<std::string> keptWithdrawal;
    std::uint64_t keptOrder = 0;
  };
  void send(Registration registration);
  static void sendNext(const std::shared_ptr<Sequence>& sequence);
  // The back end holds this registration now.
  static void held(Sequence& sequence, const Registration& registration);
  // A registration's answer: what the kept withdrawal becomes.
  static void answered(Sequence& sequence, const Registration& registration,
                       const std::optional<foundation::DomainError>& error);
  static void forgetKeptWithdrawal(Sequence& sequence, const char* why);

  std::shared_ptr<Sequence> sequence_ = std::make_shared<Sequence>();
  // The login whose withdrawal has been asked: a sign-out asks once.
  std::optional<std::uint64_t> withdrawnFor_;
  // Until the stretch it was made in ends, the registration the device had at launch holds.
  MTNoticeBusiness madeIn_ = MTNoticeBusiness::current();
};
