#include "Source/notifications/KVPushRegistrationManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVPushAPIClient.h"
#include "Source/backend/KVRequestOutcome.h"
#include "Source/backend/KVTokenRenewal.h"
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
#include "Source/shell/KVError.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/Uuid.h"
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
  send({std::move(client), channelsToRegister(), *stored, 0, 0, std::nullopt});
}

namespace {

using foundation::Json;

// What the secret store keeps of a withdrawal: where it goes, as whom, and what it sends.
Json keptFormOf(const KVPushAPIClient& client, const std::string& deviceToken, const std::string& id) {
  Json kept = {{"id", id},
               {"platform", client.platform()},
               {"deployment", client.deployment()},
               {"deviceToken", deviceToken},
               {"authorization", client.keptLogin() ? client.keptLogin()->reveal() : ""}};
  const auto put = [&kept](const char* key, const std::optional<std::string>& value) {
    if (value) kept[key] = *value;
  };
  put("countryCode", client.countryCode());
  put("merchantId", client.merchantId());
  put("merchantUUID", client.merchantUUID());
  put("clientId", client.clientId());
  put("deviceId", client.deviceId());
  const auto& session = client.sessionManager();
  if (session && session->baseURL()) kept["baseURL"] = session->baseURL()->absoluteString();
  return kept;
}

std::optional<std::string> textOf(const Json& kept, const char* key, bool required) {
  const auto found = kept.find(key);
  if (found == kept.end()) return required ? std::nullopt : std::optional<std::string>("");
  if (!found->is_string() || (required && found->get_ref<const std::string&>().empty())) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

void KVPushRegistrationManager::unregisterForNotificationChannels() {
  clearLocalNotifications();
  const auto stored = token();
  if (!stored) return;
  // A sign-out asks once, whichever ways lead to it.
  const std::uint64_t login = KVTokenRenewal::shared().login();
  if (withdrawnFor_ == login) return;
  auto client = KVAPI::pushClient();
  // Made now, with the login that ends: its turn may come after that login has gone. Without a
  // login nothing of this device was registered by it.
  if (!client || !client->keepLoginOfNow()) return;
  withdrawnFor_ = login;
  Registration withdrawal{std::move(client), {}, *stored, login, 0, foundation::Uuid::random().string()};
  const Json kept = keptFormOf(*withdrawal.client, withdrawal.token, *withdrawal.keptAs);
  if (!KVBasicStore::setInKeyChainNilString(foundation::Secret(kept.dump()), kPushWithdrawalStoreKey)) {
    foundation::Log::warning("The withdrawal of the push registration could not be kept for a later start");
  }
  withdrawal.order = ++sequence_->asked;
  sequence_->keptWithdrawal = withdrawal.keptAs;
  sequence_->keptOrder = withdrawal.order;
  send(std::move(withdrawal));
}

void KVPushRegistrationManager::sendKeptWithdrawal() {
  const auto secret = KVBasicStore::stringInKeyChainForKey(kPushWithdrawalStoreKey);
  if (!secret) return;
  const Json kept = Json::parse(secret->reveal(), nullptr, false);
  KVAPIClientFields fields;
  std::optional<std::string> id, deviceToken, authorization, baseURL;
  std::optional<foundation::Url> url;
  bool readable = kept.is_object() && kept.contains("platform") && kept["platform"].is_number_integer() &&
                  kept.contains("deployment") && kept["deployment"].is_number_integer();
  if (readable) {
    id = textOf(kept, "id", true);
    deviceToken = textOf(kept, "deviceToken", true);
    authorization = textOf(kept, "authorization", true);
    baseURL = textOf(kept, "baseURL", true);
    if (baseURL) url = foundation::Url::parse(*baseURL);
    fields.platform = kept["platform"].get<int>();
    fields.deployment = kept["deployment"].get<int>();
    const auto optionalText = [&kept, &readable](const char* key) -> std::optional<std::string> {
      const auto text = textOf(kept, key, false);
      if (!text) readable = false;
      if (!text || text->empty()) return std::nullopt;
      return text;
    };
    fields.countryCode = optionalText("countryCode");
    fields.merchantId = optionalText("merchantId");
    fields.merchantUUID = optionalText("merchantUUID");
    fields.clientId = optionalText("clientId");
    fields.deviceId = optionalText("deviceId");
  }
  auto client = readable ? KVAPIClient::APIClientWithPlatform<KVPushAPIClient>(fields) : nullptr;
  if (!readable || !id || !deviceToken || !authorization || !url || !client) {
    foundation::Log::warning("A kept withdrawal of the push registration could not be read; it is dropped");
    KVBasicStore::setInKeyChainNilString(std::nullopt, kPushWithdrawalStoreKey);
    return;
  }
  // The session of the back end it was made for, with the login that ended.
  client->setSessionManager(std::make_shared<KVHTTPSessionManager>(url));
  client->keepLogin(foundation::Secret(*authorization));
  foundation::Log::info("A logout's withdrawal of the push registration kept from an earlier run goes now");
  // Before anything this run asks (order 0).
  Registration withdrawal{std::move(client), {}, *deviceToken, KVTokenRenewal::shared().login(), 0, id};
  sequence_->waiting.push_front(std::move(withdrawal));
  sequence_->keptWithdrawal = id;
  sequence_->keptOrder = 0;
  sendNext(sequence_);
}

void KVPushRegistrationManager::send(Registration registration) {
  if (registration.order == 0) registration.order = ++sequence_->asked;
  if (registration.login == 0) registration.login = KVTokenRenewal::shared().login();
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
  // Decided at its turn, once the one before has been answered.
  while (!sequence->waiting.empty()) {
    const Registration& front = sequence->waiting.front();
    if (!front.keptAs && front.login != KVTokenRenewal::shared().login()) {
      // Asked for a login that has ended since: its withdrawal is made already.
      foundation::Log::info("A push registration of a login that has ended is not sent");
    } else if (sequence->accepted == requestOf(front)) {
      // The back end holds this one already: the one before was it, and was accepted.
      held(*sequence, front);
      answered(*sequence, front, std::nullopt);
    } else {
      break;
    }
    sequence->waiting.pop_front();
  }
  if (sequence->waiting.empty()) return;
  auto next = std::make_shared<Registration>(std::move(sequence->waiting.front()));
  sequence->waiting.pop_front();
  sequence->sending = true;
  std::weak_ptr<Sequence> weak = sequence;
  auto request = requestOf(*next);
  auto client = next->client;
  client->registerPushForChannels(
      next->channels, next->token,
      [weak, next, request = std::move(request), merchant = client->merchantUUID()](bool success, const auto& error) {
        auto sequence = weak.lock();
        if (!sequence) return;
        sequence->sending = false;
        if (success && !error) {
          sequence->accepted = request;
          sequence->acceptedMerchant = next->channels.empty() ? std::nullopt : merchant;
          sequence->acceptedAt = MTNoticeBusiness::current();
        } else {
          // Which merchant the back end now sends pushes for is not known.
          sequence->accepted.reset();
          sequence->acceptedMerchant.reset();
        }
        answered(*sequence, *next,
                 success && !error ? std::nullopt
                                   : std::optional<foundation::DomainError>(error.value_or(KVError::errorWithCode(1000))));
        sendNext(sequence);
      });
}

void KVPushRegistrationManager::answered(Sequence& sequence, const Registration& registration,
                                         const std::optional<foundation::DomainError>& error) {
  if (!sequence.keptWithdrawal) return;
  if (registration.keptAs) {
    // A newer withdrawal is kept in its place.
    if (registration.keptAs != sequence.keptWithdrawal) return;
    switch (KVRequestOutcomes::of(error)) {
      case KVRequestOutcome::kAnswered:
        forgetKeptWithdrawal(sequence, "answered");
        return;
      case KVRequestOutcome::kRefused:
        forgetKeptWithdrawal(sequence, "refused by the back end");
        return;
      case KVRequestOutcome::kUnknown:
      case KVRequestOutcome::kNotSent:
        foundation::Log::info("The withdrawal of the push registration got no answer; it is kept for the next start");
        return;
    }
  }
  // A registration of this device asked after the withdrawal replaces it at the back end.
  if (!error && !registration.channels.empty() && registration.order > sequence.keptOrder) {
    forgetKeptWithdrawal(sequence, "replaced by a later registration");
  }
}

void KVPushRegistrationManager::forgetKeptWithdrawal(Sequence& sequence, const char* why) {
  sequence.keptWithdrawal.reset();
  foundation::Log::info("The kept withdrawal of the push registration is done with: ", why);
  KVBasicStore::setInKeyChainNilString(std::nullopt, kPushWithdrawalStoreKey);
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
