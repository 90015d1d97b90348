#include "Source/notifications/KVPushRegistrationManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVPushAPIClient.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVServer.h"
#include "Source/backend/model/KVUser.h"
#include "Source/notifications/NotivoManager.h"
#include "Source/shell/Feature.h"
#include "Source/shell/FeatureManager.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "platform/foundation/Log.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/services/PushService.h"

std::optional<std::string> KVPushRegistrationManager::token() {
  auto stored = KVBasicStore::stringForKey(kTokenKey);
  if (stored && stored->empty()) return std::nullopt;
  return stored;
}

std::string KVPushRegistrationManager::tokenText(const std::vector<unsigned char>& deviceToken) {
  std::string text;
  for (char c : services::PushService::tokenDescription(deviceToken)) {
    if (c != '<' && c != '>' && c != ' ') text += c;
  }
  return text;
}

std::vector<std::string> KVPushRegistrationManager::channelsToRegister() {
  std::vector<std::string> channels{NotivoManager::paymentChannel()};
  const auto configuration = KVConfigurationManager::sharedMananger().configuration();
  std::shared_ptr<KVServer> server;
  if (configuration) {
    server = configuration->overrideServer();
    if (!server && configuration->appCountry()) server = configuration->appCountry()->server();
  }
  if (server && server->apiType() == 1) {
    channels.push_back(NotivoManager::ugcHappyChannel());
    channels.push_back(NotivoManager::ugcNeutralChannel());
    channels.push_back(NotivoManager::ugcSadChannel());
  }
  if (FeatureManager::shared().isFeatureEnabled(Feature::dealCap)) channels.push_back(NotivoManager::dealcapChannel());
  const auto user = configuration ? configuration->appUser() : nullptr;
  const auto merchant = user ? user->merchantLogin() : nullptr;
  if (merchant && merchant->bookingsEnabledValue()) channels.push_back(NotivoManager::bookingChannel());
  return channels;
}

void KVPushRegistrationManager::registerForRemoteNotifications() {
  auto& push = services::PushService::shared();
  push.registerUserNotificationSettings(services::PushService::kTypeBadge | services::PushService::kTypeSound |
                                        services::PushService::kTypeAlert);
  push.registerForRemoteNotifications();
}

void KVPushRegistrationManager::didRegisterForRemoteNotificationsWithDeviceToken(
    const std::vector<unsigned char>& deviceToken) {
  const std::string text = tokenText(deviceToken);
  // The token itself stays out of the log.
  foundation::Log::info("Push resgistered with token: ", text.empty() ? "none" : "(withheld)");
  if (text.empty() || token() == text) return;
  KVBasicStore::setNilString(text, kTokenKey);
  registerForNotificationChannels();
}

void KVPushRegistrationManager::didFailToRegisterForRemoteNotificationsWithError(const foundation::DomainError& error) {
  if (error.code() == kSimulatorErrorCode) {
    foundation::Log::info("Push notifications are not supported in the iOS Simulator.");
    return;
  }
  foundation::Log::info("application:didFailToRegisterForRemoteNotificationsWithError: ", error.localizedDescription());
}

void KVPushRegistrationManager::registerForNotificationChannels() {
  const auto stored = token();
  if (!stored) return;
  auto client = KVAPI::pushClient();
  if (!client) return;
  send({std::move(client), channelsToRegister(), *stored});
}

void KVPushRegistrationManager::unregisterForNotificationChannels() {
  clearLocalNotifications();
  const auto stored = token();
  if (!stored) return;
  auto client = KVAPI::pushClient();
  if (!client) return;
  // Made at a sign-out, with the login that ends: held at the door by a block, it still goes.
  client->setRequestsOutliveLogin(true);
  send({std::move(client), {}, *stored});
}

void KVPushRegistrationManager::send(Registration registration) {
  sequence_->waiting.push_back(std::move(registration));
  sendNext(sequence_);
}

KVPushRegistrationManager::Request KVPushRegistrationManager::requestOf(const Registration& registration) {
  const auto& client = *registration.client;
  std::string channels;
  for (const auto& channel : registration.channels) channels += channel + ",";
  return {std::to_string(client.platform()), client.countryCode(), client.merchantUUID(), client.deviceId(),
          channels, registration.token};
}

// The next waits for the answer (or failure) of the one before; every request ends in one.
void KVPushRegistrationManager::sendNext(const std::shared_ptr<Sequence>& sequence) {
  if (sequence->sending) return;
  // Decided at its turn, once the one before has been answered: the back end holds this one
  // already only if that was accepted.
  while (!sequence->waiting.empty() && sequence->accepted == requestOf(sequence->waiting.front())) {
    held(*sequence, sequence->waiting.front());
    sequence->waiting.pop_front();
  }
  if (sequence->waiting.empty()) return;
  Registration next = std::move(sequence->waiting.front());
  sequence->waiting.pop_front();
  sequence->sending = true;
  std::weak_ptr<Sequence> weak = sequence;
  auto request = requestOf(next);
  auto client = next.client;
  client->registerPushForChannels(
      next.channels, next.token,
      [weak, request = std::move(request), merchant = client->merchantUUID(),
       unregisters = next.channels.empty()](bool success, const auto& error) {
        auto sequence = weak.lock();
        if (!sequence) return;
        sequence->sending = false;
        if (success && !error) {
          sequence->accepted = request;
          sequence->acceptedMerchant = unregisters ? std::nullopt : merchant;
          sequence->acceptedAt = MTNoticeBusiness::current();
        } else {
          // Which merchant the back end now sends pushes for is not known.
          sequence->accepted.reset();
          sequence->acceptedMerchant.reset();
        }
        sendNext(sequence);
      });
}

void KVPushRegistrationManager::held(Sequence& sequence, const Registration& registration) {
  // An unregistration leaves the device no merchant's pushes.
  sequence.acceptedMerchant =
      registration.channels.empty() ? std::nullopt : registration.client->merchantUUID();
  sequence.acceptedAt = MTNoticeBusiness::current();
}

bool KVPushRegistrationManager::pushesAreForCurrentBusiness() const {
  if (madeIn_.stretchGoesOn()) return true;
  if (!sequence_->acceptedMerchant || !sequence_->acceptedAt.stretchGoesOn()) return false;
  const auto configuration = KVConfigurationManager::sharedMananger().configuration();
  const auto user = configuration ? configuration->appUser() : nullptr;
  const auto merchant = user ? user->merchantLogin() : nullptr;
  return merchant && merchant->uuid() == sequence_->acceptedMerchant;
}

void KVPushRegistrationManager::clearLocalNotifications() { services::LocalNotificationCenter::shared().cancelAll(); }
