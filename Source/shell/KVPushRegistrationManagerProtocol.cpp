#include "Source/shell/KVPushRegistrationManagerProtocol.h"

#include "platform/foundation/Log.h"

namespace {

class PushRegistrationStandIn : public KVPushRegistrationManagerProtocol {
 public:
  void registerForRemoteNotifications() override {
    foundation::Log::info("Remote notifications requested; push registration is not available yet");
  }
  // The token is dropped, and the log line leaves it out.
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<unsigned char>&) override {
    foundation::Log::info("Push token received; push registration is not available yet");
  }
  void didFailToRegisterForRemoteNotificationsWithError(const foundation::DomainError& error) override {
    foundation::Log::info("application:didFailToRegisterForRemoteNotificationsWithError: ", error.localizedDescription());
  }
  void registerForNotificationChannels() override {
    foundation::Log::info("Push channels not registered; push registration is not available yet");
  }
};

std::shared_ptr<KVPushRegistrationManagerProtocol>& installedPushRegistrationManager() {
  static std::shared_ptr<KVPushRegistrationManagerProtocol> manager = std::make_shared<PushRegistrationStandIn>();
  return manager;
}

}  // namespace

KVPushRegistrationManagerProtocol& KVPushRegistrationManagerProtocol::shared() { return *installedPushRegistrationManager(); }

// The manager replaced here loses this owner, so a reference taken earlier from shared() must not
// be kept across the call.
void KVPushRegistrationManagerProtocol::setShared(std::shared_ptr<KVPushRegistrationManagerProtocol> manager) {
  installedPushRegistrationManager() = manager ? std::move(manager) : std::make_shared<PushRegistrationStandIn>();
}
