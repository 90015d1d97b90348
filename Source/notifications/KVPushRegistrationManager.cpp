#include "Source/notifications/KVPushRegistrationManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/KVHTTPSessionManager.h"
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
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Errors.h"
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
  if (text.empty()) return;
  // The same token as before needs no new registration, unless the record does not hold this
  // login's business as registered by it (a login new since, or a registration never answered).
  if (token() == text && registeredNow()) return;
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

namespace {

using foundation::Json;

// The record's states of an entry.
constexpr const char* kAsked = "asked";
constexpr const char* kRegistered = "registered";
constexpr const char* kGivenUp = "givenUp";
constexpr const char* kWithdraw = "withdraw";

double now() { return foundation::RunLoop::main().now(); }

std::string textAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

double numberAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_number() ? found->get<double>() : 0;
}

// A business as the back end keeps a device's registration: its path but for the host (a demo
// run's stand-in has a new address each run).
std::optional<std::string> businessOf(int platform, const std::optional<std::string>& countryCode,
                                      const std::optional<std::string>& merchantUUID,
                                      const std::optional<std::string>& deviceId) {
  if (!merchantUUID || merchantUUID->empty() || !deviceId || deviceId->empty()) return std::nullopt;
  return std::to_string(platform) + "/" + countryCode.value_or("") + "/" + *merchantUUID + "/" + *deviceId;
}

std::optional<std::string> businessOf(const KVAPIClient& client) {
  return businessOf(client.platform(), client.countryCode(), client.merchantUUID(), client.deviceId());
}

// An entry of the record for a registration of `client`, as `authorization` asks it.
Json entryOf(const KVAPIClient& client, const std::string& deviceToken, const std::string& authorization) {
  Json entry = {{"platform", client.platform()},
                {"deployment", client.deployment()},
                {"deviceToken", deviceToken},
                {"authorization", authorization}};
  const auto put = [&entry](const char* key, const std::optional<std::string>& value) {
    if (value) entry[key] = *value;
  };
  put("countryCode", client.countryCode());
  put("merchantId", client.merchantId());
  put("merchantUUID", client.merchantUUID());
  put("clientId", client.clientId());
  put("deviceId", client.deviceId());
  const auto& session = client.sessionManager();
  if (session && session->baseURL()) entry["baseURL"] = session->baseURL()->absoluteString();
  return entry;
}

// The client that speaks for an entry: its back end, its business and device, the login that
// asked it; or none when the entry cannot be read.
std::shared_ptr<KVPushAPIClient> clientOf(const Json& entry) {
  if (!entry.is_object()) return nullptr;
  const auto integer = [&entry](const char* key) -> std::optional<int> {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int>();
  };
  const auto platform = integer("platform");
  const auto deployment = integer("deployment");
  const auto url = foundation::Url::parse(textAt(entry, "baseURL"));
  if (!platform || !deployment || !url || textAt(entry, "deviceToken").empty() ||
      textAt(entry, "authorization").empty()) {
    return nullptr;
  }
  KVAPIClientFields fields;
  fields.platform = *platform;
  fields.deployment = *deployment;
  const auto optional = [&entry](const char* key) -> std::optional<std::string> {
    const auto text = textAt(entry, key);
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
  };
  fields.countryCode = optional("countryCode");
  fields.merchantId = optional("merchantId");
  fields.merchantUUID = optional("merchantUUID");
  fields.clientId = optional("clientId");
  fields.deviceId = optional("deviceId");
  if (!businessOf(fields.platform, fields.countryCode, fields.merchantUUID, fields.deviceId)) return nullptr;
  auto client = KVAPIClient::APIClientWithPlatform<KVPushAPIClient>(fields);
  if (!client) return nullptr;
  client->setSessionManager(std::make_shared<KVHTTPSessionManager>(url));
  client->keepLogin(foundation::Secret(textAt(entry, "authorization")));
  client->setPassesBlocks(true);
  return client;
}

void writeRecord(const Json& record) {
  const bool written = record.empty()
                           ? KVBasicStore::setInKeyChainNilString(std::nullopt, kPushRegistrationRecordStoreKey)
                           : KVBasicStore::setInKeyChainNilString(foundation::Secret(record.dump()),
                                                                  kPushRegistrationRecordStoreKey);
  if (!written) foundation::Log::warning("The record of this device's push registrations could not be written");
}

// The business of the stored login (the one a start restores, set aside or not), when there is one.
std::optional<std::string> storedMerchantUUID() {
  const auto token = KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey);
  if (!token || token->empty()) return std::nullopt;
  return KVBasicStore::stringForKey(kMerchantUUIDStoreKey);
}

std::optional<std::string> currentMerchantUUID() {
  const auto configuration = KVConfigurationManager::sharedMananger().configuration();
  const auto user = configuration ? configuration->appUser() : nullptr;
  const auto merchant = user ? user->merchantLogin() : nullptr;
  return merchant ? merchant->uuid() : std::nullopt;
}

std::optional<std::string> sessionToken(const KVAPIClient& client) {
  const auto& session = client.sessionManager();
  const auto token = session ? session->oAuthToken() : std::nullopt;
  if (!token || token->empty()) return std::nullopt;
  return token->reveal();
}

// The HTTP status an error carries, the outermost first; 0 for none.
long statusOf(const foundation::DomainError& error) {
  for (const foundation::DomainError* e = &error; e; e = e->underlyingError().get()) {
    if (e->domain() != net::kErrorDomain) continue;
    if (const long status = net::statusCode(*e); status != 0) return status;
  }
  return 0;
}

// How a withdrawal's answer leaves its entry.
enum class Verdict { letGo, tryAgain, renewLogin, refused };

Verdict verdictOf(const std::optional<foundation::DomainError>& error) {
  if (!error) return Verdict::letGo;
  const long status = statusOf(*error);
  if (status == 401) return Verdict::renewLogin;
  if (status == 408 || status == 429 || status >= 500) return Verdict::tryAgain;
  if (status >= 400) return Verdict::refused;
  switch (KVRequestOutcomes::of(error)) {
    case KVRequestOutcome::kUnknown:
    case KVRequestOutcome::kNotSent:
      return Verdict::tryAgain;
    case KVRequestOutcome::kAnswered:
    case KVRequestOutcome::kRefused:
      break;
  }
  return Verdict::refused;
}

void endEntry(Json& record, const std::string& business, const std::string& why) {
  const std::string merchant = record.contains(business) ? textAt(record[business], "merchantUUID") : "";
  record.erase(business);
  writeRecord(record);
  foundation::Log::warning("The withdrawal of the push registration for the business ", merchant, " is given up (",
                           why, "): this device may still be registered for it");
}

}  // namespace

Json KVPushRegistrationManager::record() {
  const auto secret = KVBasicStore::stringInKeyChainForKey(kPushRegistrationRecordStoreKey);
  if (!secret) return Json::object();
  Json record = Json::parse(secret->reveal(), nullptr, false);
  if (!record.is_object()) {
    foundation::Log::warning("The record of this device's push registrations could not be read; it is dropped");
    KVBasicStore::setInKeyChainNilString(std::nullopt, kPushRegistrationRecordStoreKey);
    return Json::object();
  }
  return record;
}

bool KVPushRegistrationManager::registeredNow() {
  const auto client = KVAPI::pushClient();
  const auto business = client ? businessOf(*client) : std::nullopt;
  const auto token = client ? sessionToken(*client) : std::nullopt;
  if (!business || !token) return false;
  const Json all = record();
  const auto entry = all.find(*business);
  return entry != all.end() && textAt(*entry, "state") == kRegistered && textAt(*entry, "authorization") == *token;
}

KVPushRegistrationManager::KVPushRegistrationManager() {
  // Whoever replaces the stored login or its business (a login of the run, a change of business)
  // need not know of the registrations: once that write is done, the business left is withdrawn.
  std::weak_ptr<Sequence> weak = sequence_;
  foundation::UserDefaults::addChangeObserver([weak](const std::string&, const std::optional<std::string>& key) {
    if (key && *key != kMerchantUUIDStoreKey) return;
    foundation::RunLoop::main().post([weak] {
      if (auto sequence = weak.lock()) storedLoginChanged(sequence);
    });
  });
}

void KVPushRegistrationManager::storedLoginChanged(const std::shared_ptr<Sequence>& sequence) {
  const auto stored = storedMerchantUUID();
  // No stored login: a log-out, which withdraws for itself (with the session's token).
  if (!stored) return;
  endLoginsBut(sequence, *stored, std::nullopt);
}

void KVPushRegistrationManager::endLoginsBut(const std::shared_ptr<Sequence>& sequence, const std::string& keep,
                                             const std::optional<std::string>& alsoKeep) {
  Json all = record();
  if (!markEnded(*sequence, all, keep, alsoKeep)) return;
  writeRecord(all);
  queueWithdrawals(sequence, false);
}

KVPushRegistrationManager::~KVPushRegistrationManager() {
  for (auto& [business, retry] : sequence_->retries) retry.cancel();
}

void KVPushRegistrationManager::registerForNotificationChannels() {
  const auto stored = token();
  if (!stored) return;
  auto client = KVAPI::pushClient();
  if (!client) return;
  // A business this login's device was registered for before a change of business, or one whose
  // login a login of this run replaced, is let go.
  if (client->merchantUUID()) {
    const bool setAside = KVConfigurationManager::sharedMananger().storedLoginSetAside();
    endLoginsBut(sequence_, *client->merchantUUID(), setAside ? storedMerchantUUID() : std::nullopt);
  }
  send({std::move(client), channelsToRegister(), *stored, 0, 0, {}, false, false, nullptr});
}

bool KVPushRegistrationManager::markEnded(Sequence& sequence, Json& record, const std::optional<std::string>& keep,
                                          const std::optional<std::string>& alsoKeep) {
  const auto client = KVAPI::pushClient();
  const auto session = client ? sessionToken(*client) : std::nullopt;
  bool changed = false;
  for (auto& [business, entry] : record.items()) {
    const std::string merchant = textAt(entry, "merchantUUID");
    if (textAt(entry, "state") == kWithdraw || merchant == keep || merchant == alsoKeep) continue;
    entry["state"] = kWithdraw;
    changed = true;
    // Asked by the login of now: its credentials may renew an expired token.
    if (session && textAt(entry, "authorization") == *session && client->autoUser() && client->autoPass()) {
      sequence.credentials[business] = {*client->autoUser(), *client->autoPass()};
    }
  }
  return changed;
}

void KVPushRegistrationManager::unregisterForNotificationChannels() {
  clearLocalNotifications();
  // A sign-out may come this way more than once: an entry marked already, or on its way, is not
  // asked again.
  const std::uint64_t login = KVTokenRenewal::shared().login();
  auto& sequence = *sequence_;
  // This login's registrations that have not left are never sent: one waiting its turn, and one
  // still held at the request door by a block.
  std::erase_if(sequence.waiting, [login](const Item& item) { return item.client && item.login == login; });
  std::shared_ptr<net::DataTask> unsent;
  if (const auto& sending = sequence.sending;
      sending && sending->client && sending->login == login && sending->task &&
      sending->task->state() == net::DataTask::State::Suspended) {
    sending->neverLeft = true;
    unsent = sending->task;
  }

  Json all = record();
  const auto client = KVAPI::pushClient();
  const auto business = client ? businessOf(*client) : std::nullopt;
  const auto session = client ? sessionToken(*client) : std::nullopt;
  if (business && session && all.contains(*business) && textAt(all[*business], "state") != kWithdraw) {
    // With the login that ends, as it is now: its token may have been renewed since it asked.
    all[*business]["authorization"] = *session;
  }
  // Every business of this login goes; a stored login this start set aside is not this login's.
  const bool setAside = KVConfigurationManager::sharedMananger().storedLoginSetAside();
  markEnded(sequence, all, setAside ? storedMerchantUUID() : std::nullopt, std::nullopt);
  writeRecord(all);
  queueWithdrawals(sequence_, false);
  if (unsent) unsent->cancel();
}

void KVPushRegistrationManager::sendKeptWithdrawals() {
  Json all = record();
  // The one withdrawal an earlier version kept.
  if (const auto kept = KVBasicStore::stringInKeyChainForKey(kPushWithdrawalStoreKey)) {
    Json entry = Json::parse(kept->reveal(), nullptr, false);
    auto client = entry.is_object() ? clientOf(entry) : nullptr;
    const auto business = client ? businessOf(*client) : std::nullopt;
    if (business) {
      entry.erase("id");
      entry["state"] = kWithdraw;
      all[*business] = entry;
    } else {
      foundation::Log::warning("A kept withdrawal of the push registration could not be read; it is dropped");
    }
    KVBasicStore::setInKeyChainNilString(std::nullopt, kPushWithdrawalStoreKey);
  }
  std::vector<std::string> damaged;
  for (auto& [business, entry] : all.items()) {
    auto client = clientOf(entry);
    if (!client || businessOf(*client) != business) {
      damaged.push_back(business);
      continue;
    }
    // Asked when an earlier run ended: its answer may still come.
    if (textAt(entry, "state") == kAsked) {
      entry["state"] = kGivenUp;
      entry["mayLandUntil"] = now() + kMayLandSeconds;
    }
  }
  for (const auto& business : damaged) {
    all.erase(business);
    foundation::Log::warning("An entry of the push registrations' record could not be read; it is dropped");
  }
  // A business whose login ended without its withdrawal (a quit first, a stored login replaced)
  // goes now; the stored login's stays until that login ends.
  markEnded(*sequence_, all, storedMerchantUUID(), std::nullopt);
  writeRecord(all);
  for (const auto& [business, entry] : all.items()) {
    if (textAt(entry, "state") == kWithdraw) {
      foundation::Log::info("A withdrawal of the push registration kept from an earlier run goes now");
      break;
    }
  }
  queueWithdrawals(sequence_, true);
}

void KVPushRegistrationManager::queueWithdrawals(const std::shared_ptr<Sequence>& sequence, bool first) {
  const Json all = record();
  std::deque<Item> queued;
  for (const auto& [business, entry] : all.items()) {
    if (textAt(entry, "state") != kWithdraw || sequence->withdrawing.count(business) ||
        sequence->retries.count(business)) {
      continue;
    }
    if (const double notBefore = numberAt(entry, "notBefore"); notBefore > now()) {
      retryLater(sequence, business, notBefore - now());
      continue;
    }
    sequence->withdrawing.insert(business);
    Item withdrawal;
    withdrawal.business = business;
    withdrawal.order = ++sequence->asked;
    queued.push_back(std::move(withdrawal));
  }
  if (first) {
    sequence->waiting.insert(sequence->waiting.begin(), queued.begin(), queued.end());
  } else {
    sequence->waiting.insert(sequence->waiting.end(), queued.begin(), queued.end());
  }
  sendNext(sequence);
}

void KVPushRegistrationManager::retryLater(const std::shared_ptr<Sequence>& sequence, const std::string& business,
                                           double seconds) {
  std::weak_ptr<Sequence> weak = sequence;
  sequence->retries[business] = foundation::RunLoop::main().postAfter(seconds, [weak, business] {
    auto sequence = weak.lock();
    if (!sequence) return;
    sequence->retries.erase(business);
    queueWithdrawals(sequence, false);
  });
}

void KVPushRegistrationManager::send(Item item) {
  if (item.order == 0) item.order = ++sequence_->asked;
  if (item.login == 0) item.login = KVTokenRenewal::shared().login();
  sequence_->waiting.push_back(std::move(item));
  sendNext(sequence_);
}

KVPushRegistrationManager::Request KVPushRegistrationManager::requestOf(const Item& registration) {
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
    const Item& front = sequence->waiting.front();
    if (!front.client) break;
    if (front.login != KVTokenRenewal::shared().login()) {
      // Asked for a login that has ended since: its withdrawal is made already.
      foundation::Log::info("A push registration of a login that has ended is not sent");
    } else if (front.client->merchantUUID() != currentMerchantUUID()) {
      foundation::Log::info("A push registration of a business left since is not sent");
    } else if (sequence->accepted == requestOf(front)) {
      // The back end holds this one already: the one before was it, and was accepted.
      held(*sequence, front);
    } else {
      break;
    }
    sequence->waiting.pop_front();
  }
  if (sequence->waiting.empty()) return;
  auto next = std::make_shared<Item>(std::move(sequence->waiting.front()));
  sequence->waiting.pop_front();
  sequence->sending = next;
  if (next->client) {
    sendRegistration(sequence, next);
  } else {
    sendWithdrawal(sequence, next);
  }
}

void KVPushRegistrationManager::sendRegistration(const std::shared_ptr<Sequence>& sequence,
                                                 const std::shared_ptr<Item>& next) {
  auto client = next->client;
  // Written before it leaves: a quit before the answer leaves the device perhaps registered.
  const auto business = businessOf(*client);
  const auto authorization = sessionToken(*client);
  if (business && authorization) {
    Json all = record();
    Json entry = entryOf(*client, next->token, *authorization);
    entry["state"] = kAsked;
    if (all.contains(*business)) {
      if (const double until = numberAt(all[*business], "mayLandUntil"); until > now()) entry["mayLandUntil"] = until;
    }
    all[*business] = std::move(entry);
    writeRecord(all);
    // A later registration replaces a withdrawal still to be tried.
    if (auto retry = sequence->retries.find(*business); retry != sequence->retries.end()) {
      retry->second.cancel();
      sequence->retries.erase(retry);
    }
  }
  std::weak_ptr<Sequence> weak = sequence;
  auto request = requestOf(*next);
  next->task = client->registerPushForChannels(
      next->channels, next->token,
      [weak, next, request = std::move(request), merchant = client->merchantUUID()](bool success, const auto& error) {
        auto sequence = weak.lock();
        if (!sequence) return;
        sequence->sending.reset();
        next->task.reset();
        if (success && !error) {
          sequence->accepted = request;
          sequence->acceptedMerchant = next->channels.empty() ? std::nullopt : merchant;
          sequence->acceptedAt = MTNoticeBusiness::current();
        } else {
          // Which merchant the back end now sends pushes for is not known.
          sequence->accepted.reset();
          sequence->acceptedMerchant.reset();
        }
        registrationAnswered(*sequence, *next,
                             success && !error ? std::nullopt
                                               : std::optional<foundation::DomainError>(
                                                     error.value_or(KVError::errorWithCode(1000))));
        sendNext(sequence);
      });
}

void KVPushRegistrationManager::registrationAnswered(Sequence&, const Item& registration,
                                                     const std::optional<foundation::DomainError>& error) {
  const auto business = businessOf(*registration.client);
  if (!business) return;
  Json all = record();
  if (!all.contains(*business)) return;
  Json& entry = all[*business];
  const std::string state = textAt(entry, "state");
  if (!error) {
    // Its login may have ended meanwhile: then its withdrawal follows.
    if (state != kWithdraw) entry["state"] = kRegistered;
  } else if (registration.neverLeft) {
    return;
  } else if (KVRequestOutcomes::of(error) == KVRequestOutcome::kUnknown) {
    // Given up without an answer: it may still land, after a withdrawal made meanwhile too.
    if (state == kAsked) entry["state"] = kGivenUp;
    entry["mayLandUntil"] = now() + kMayLandSeconds;
  } else {
    return;
  }
  writeRecord(all);
}

void KVPushRegistrationManager::sendWithdrawal(const std::shared_ptr<Sequence>& sequence,
                                               const std::shared_ptr<Item>& next) {
  Json all = record();
  const auto entry = all.find(next->business);
  if (entry == all.end() || textAt(*entry, "state") != kWithdraw) {
    // A later registration for the business replaced it, or it is done with.
    sequence->withdrawing.erase(next->business);
    sequence->sending.reset();
    sendNext(sequence);
    return;
  }
  auto client = clientOf(*entry);
  if (!client) {
    sequence->withdrawing.erase(next->business);
    sequence->sending.reset();
    endEntry(all, next->business, "its entry could not be read");
    sendNext(sequence);
    return;
  }
  std::weak_ptr<Sequence> weak = sequence;
  next->task = client->registerPushForChannels({}, textAt(*entry, "deviceToken"), [weak, next](bool success, const auto& error) {
    auto sequence = weak.lock();
    if (!sequence) return;
    sequence->sending.reset();
    next->task.reset();
    withdrawalAnswered(sequence, next,
                       success && !error ? std::nullopt
                                         : std::optional<foundation::DomainError>(
                                               error.value_or(KVError::errorWithCode(1000))));
    sendNext(sequence);
  });
}

void KVPushRegistrationManager::withdrawalAnswered(const std::shared_ptr<Sequence>& sequence,
                                                   const std::shared_ptr<Item>& withdrawal,
                                                   const std::optional<foundation::DomainError>& error) {
  const std::string& business = withdrawal->business;
  sequence->withdrawing.erase(business);
  Json all = record();
  if (!all.contains(business) || textAt(all[business], "state") != kWithdraw) return;
  Json& entry = all[business];
  const std::string merchant = textAt(entry, "merchantUUID");
  if (sequence->acceptedMerchant == merchant) {
    sequence->accepted.reset();
    sequence->acceptedMerchant.reset();
  }
  switch (verdictOf(error)) {
    case Verdict::letGo: {
      sequence->credentials.erase(business);
      // A registration given up without an answer may land after this: once more after it could.
      if (const double until = numberAt(entry, "mayLandUntil"); until > now()) {
        entry.erase("mayLandUntil");
        entry["notBefore"] = until;
        entry["tries"] = 0;
        writeRecord(all);
        foundation::Log::info("The withdrawal of the push registration goes once more once the registration "
                              "given up before it could have landed");
        retryLater(sequence, business, until - now());
        return;
      }
      all.erase(business);
      writeRecord(all);
      foundation::Log::info("The withdrawal of the push registration for the business ", merchant,
                            " is done with: answered");
      return;
    }
    case Verdict::renewLogin: {
      const auto credentials = sequence->credentials.find(business);
      if (withdrawal->renewed || credentials == sequence->credentials.end()) {
        sequence->credentials.erase(business);
        endEntry(all, business, "its login was refused");
        return;
      }
      const Credentials given = credentials->second;
      sequence->credentials.erase(credentials);
      auto auth = KVAuthAPIClient::APIClientForPlatform(numberAt(entry, "platform") == 1 ? 1 : 0);
      const auto fieldsOf = clientOf(entry);
      if (!auth || !fieldsOf) {
        endEntry(all, business, "its login was refused");
        return;
      }
      auth->setFields({fieldsOf->platform(), fieldsOf->deployment(), fieldsOf->countryCode(), fieldsOf->merchantId(),
                       fieldsOf->merchantUUID(), fieldsOf->clientId(), fieldsOf->deviceId(), std::nullopt,
                       std::nullopt});
      // A session of its own: the new token is the ended login's, never the current one's.
      auth->setSessionManager(std::make_shared<KVHTTPSessionManager>(fieldsOf->sessionManager()->baseURL()));
      auth->setPassesBlocks(true);
      sequence->withdrawing.insert(business);
      std::weak_ptr<Sequence> weak = sequence;
      auth->renewToken(given.username, given.password,
                       [weak, business, auth](const std::optional<foundation::Secret>& token,
                                              const std::optional<foundation::DomainError>&) {
                         auto sequence = weak.lock();
                         if (!sequence) return;
                         sequence->withdrawing.erase(business);
                         Json all = record();
                         if (!all.contains(business) || textAt(all[business], "state") != kWithdraw) return;
                         if (!token || token->empty()) {
                           endEntry(all, business, "its login was refused");
                           return;
                         }
                         all[business]["authorization"] = token->reveal();
                         writeRecord(all);
                         sequence->withdrawing.insert(business);
                         Item again;
                         again.business = business;
                         again.renewed = true;
                         again.order = ++sequence->asked;
                         sequence->waiting.push_front(std::move(again));
                         sendNext(sequence);
                       });
      return;
    }
    case Verdict::tryAgain: {
      const int tries = static_cast<int>(numberAt(entry, "tries")) + 1;
      if (tries >= kMostTries) {
        sequence->credentials.erase(business);
        endEntry(all, business, std::to_string(tries) + " tries without an answer that lets it go");
        return;
      }
      entry["tries"] = tries;
      writeRecord(all);
      double wait = kFirstRetrySeconds;
      for (int i = 1; i < tries && wait < kLongestRetrySeconds; ++i) wait *= 2;
      wait = std::min(wait, kLongestRetrySeconds);
      foundation::Log::info("The withdrawal of the push registration got no answer that lets it go; it goes again in ",
                            static_cast<long>(wait), " s and at the next start");
      retryLater(sequence, business, wait);
      return;
    }
    case Verdict::refused:
      sequence->credentials.erase(business);
      endEntry(all, business, "refused by the back end");
      return;
  }
}

void KVPushRegistrationManager::held(Sequence& sequence, const Item& registration) {
  // An unregistration leaves the device no merchant's pushes.
  sequence.acceptedMerchant =
      registration.channels.empty() ? std::nullopt : registration.client->merchantUUID();
  sequence.acceptedAt = MTNoticeBusiness::current();
}

bool KVPushRegistrationManager::pushesAreForCurrentBusiness() const {
  if (madeIn_.stretchGoesOn()) return true;
  if (!sequence_->acceptedMerchant || !sequence_->acceptedAt.stretchGoesOn()) return false;
  const auto merchant = currentMerchantUUID();
  return merchant && merchant == sequence_->acceptedMerchant;
}

void KVPushRegistrationManager::clearLocalNotifications() { services::LocalNotificationCenter::shared().cancelAll(); }
