#include "Source/notifications/KVPushRegistrationManager.h"

#include <cmath>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/KVBackEndClock.h"
#include "Source/backend/KVHTTPSessionManager.h"
#include "Source/backend/KVPaymentAPIClient.h"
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
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/KVError.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Errors.h"
#include "platform/net/Response.h"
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
  // The record begins before the device's first token: it has seen every registration since.
  if (!token() && !KVPushRegistrationRecord::stored()) KVPushRegistrationRecord::load().save();
  if (token() != text) KVBasicStore::setNilString(text, kTokenKey);
  // What the record holds already asks nothing.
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
using Record = KVPushRegistrationRecord;

double now() { return foundation::RunLoop::main().uptime(); }

// The business of the stored login (the one a start restores, set aside or not), when there is one.
std::optional<std::string> storedMerchantUUID() {
  const auto token = KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey);
  if (!token || token->empty()) return std::nullopt;
  return KVBasicStore::stringForKey(kMerchantUUIDStoreKey);
}

// The stored login this start set aside, whose business nothing here touches.
std::optional<std::string> setAsideMerchantUUID() {
  if (!KVConfigurationManager::sharedMananger().storedLoginSetAside()) return std::nullopt;
  return storedMerchantUUID();
}

std::optional<std::string> sessionToken(const KVAPIClient& client) {
  const auto& session = client.sessionManager();
  const auto token = session ? session->oAuthToken() : std::nullopt;
  if (!token || token->empty()) return std::nullopt;
  return token->reveal();
}

KVAPIClientFields fieldsOf(const KVAPIClient& client) {
  return {client.platform(),   client.deployment(), client.countryCode(), client.merchantId(), client.merchantUUID(),
          client.clientId(),   client.deviceId(),   std::nullopt,         std::nullopt};
}

std::optional<std::string> businessOf(const KVAPIClient& client) { return Record::businessOf(fieldsOf(client)); }

// The logged-in business's client, its business and its token, when a login holds one.
struct LoginOfNow {
  std::shared_ptr<KVPushAPIClient> client;
  std::string business;
  std::string token;
};
std::optional<LoginOfNow> loginOfNow() {
  auto client = KVAPI::pushClient();
  if (!client) return std::nullopt;
  const auto business = businessOf(*client);
  const auto token = sessionToken(*client);
  if (!business || !token) return std::nullopt;
  return LoginOfNow{std::move(client), *business, *token};
}

// A client that speaks for an entry with the token of its login: its back end, business and
// device; or none when the entry names no back end.
std::shared_ptr<KVPushAPIClient> clientOf(const Record::Entry& entry) {
  const auto url = foundation::Url::parse(entry.baseURL);
  if (!url) return nullptr;
  auto client = KVAPIClient::APIClientWithPlatform<KVPushAPIClient>(entry.to);
  if (!client) return nullptr;
  client->setSessionManager(std::make_shared<KVHTTPSessionManager>(url));
  client->keepLogin(foundation::Secret(entry.authorization));
  client->setPassesBlocks(true);
  return client;
}

// The HTTP status an error carries, the outermost first; 0 for none.
long statusOf(const foundation::DomainError& error) {
  for (const foundation::DomainError* e = &error; e; e = e->underlyingError().get()) {
    if (e->domain() != net::kErrorDomain) continue;
    if (const long status = net::statusCode(*e); status != 0) return status;
  }
  return 0;
}

// How an answer reads for the record; a refusal of the token (401) is told apart.
struct Reading {
  Record::Answer answer;
  bool tokenRefused = false;
};

Reading readingOf(bool success, const std::optional<foundation::DomainError>& error) {
  if (success && !error) return {Record::Answer::success};
  if (!error) return {Record::Answer::unknown};
  const long status = statusOf(*error);
  if (status == 401) return {Record::Answer::refused, true};
  if (KVRequestOutcomes::of(error) == KVRequestOutcome::kUnknown) return {Record::Answer::unknown};
  if (status == 408 || status == 429 || status >= 500) return {Record::Answer::tryAgain};
  if (status >= 400) return {Record::Answer::refused};
  return {KVRequestOutcomes::of(error) == KVRequestOutcome::kNotSent ? Record::Answer::tryAgain
                                                                      : Record::Answer::refused};
}

}  // namespace

Json KVPushRegistrationManager::record() {
  const auto secret = KVBasicStore::stringInKeyChainForKey(kPushRegistrationRecordStoreKey);
  if (!secret) return Json::object();
  Json stored = Json::parse(secret->reveal(), nullptr, false);
  if (!stored.is_object()) return Json::object();
  const auto entries = stored.find("entries");
  if (entries != stored.end() && entries->is_object()) return *entries;
  return stored;
}

KVPushRegistrationManager::KVPushRegistrationManager() {
  // Whoever replaces the stored login or its business (a login of the run, a change of business)
  // need not know of the registrations: once that write is done, the business left is withdrawn.
  std::weak_ptr<State> weak = state_;
  foundation::UserDefaults::addChangeObserver([weak](const std::string&, const std::optional<std::string>& key) {
    if (key && *key != kMerchantUUIDStoreKey) return;
    foundation::RunLoop::main().post([weak] {
      if (auto state = weak.lock()) storedLoginChanged(state);
    });
  });
  // A let-go whose answer had no Date takes the Date of a later answer of its back end.
  state_->clockHeard = foundation::NotificationCenter::defaultCenter().addObserver(
      KVBackEndClock::kDidHearNotification, [weak](const foundation::Notification&) {
        const auto state = weak.lock();
        // Every answer of every client comes here: nothing is read unless a let-go waits.
        if (!state || !state->letGoWaits || state->clockPosted) return;
        state->clockPosted = true;
        foundation::RunLoop::main().post([weak] {
          const auto state = weak.lock();
          if (!state) return;
          state->clockPosted = false;
          if (state->letGoWaits) reconcile(state);
        });
      });
}

KVPushRegistrationManager::~KVPushRegistrationManager() {
  state_->timer.cancel();
  foundation::NotificationCenter::defaultCenter().removeObserver(state_->clockHeard);
}

void KVPushRegistrationManager::endAllBut(const std::shared_ptr<State>& state, Record& record, const Keep& keep,
                                          const std::optional<std::string>& sessionBusiness,
                                          const std::optional<std::string>& session) {
  std::vector<std::string> ended;
  for (const auto& [business, entry] : record.entries()) {
    if (!keep(business, entry)) ended.push_back(business);
  }
  for (const auto& business : ended) {
    record.wantWithdrawn(business, business == sessionBusiness ? session : std::nullopt);
  }
  // A registration of a business let go that a block still holds at the request door never goes:
  // its withdrawal need not wait behind it.
  std::vector<std::shared_ptr<net::DataTask>> unsent;
  for (auto& [business, flight] : state->flying) {
    const Record::Entry* entry = record.find(business);
    if (flight.registration && (!entry || entry->wanted == Record::Wanted::withdrawn) && flight.task &&
        flight.task->state() == net::DataTask::State::Suspended) {
      flight.neverLeft = true;
      unsent.push_back(flight.task);
    }
  }
  // Written before they are cancelled: their answers read what is wanted now.
  record.save();
  for (const auto& task : unsent) task->cancel();
}

void KVPushRegistrationManager::storedLoginChanged(const std::shared_ptr<State>& state) {
  const auto stored = storedMerchantUUID();
  // No stored login: a log-out, which withdraws for itself (with the session's token).
  if (!stored) return;
  const auto now = loginOfNow();
  auto record = Record::load();
  endAllBut(
      state, record,
      [&](const std::string& business, const Record::Entry& entry) {
        if (now && now->business == business) return true;
        // The stored login's business; the login of now's merchant only under its own key.
        return entry.to.merchantUUID == stored && !(now && now->client->merchantUUID() == stored);
      },
      std::nullopt, std::nullopt);
  reconcile(state);
}

void KVPushRegistrationManager::registerForNotificationChannels() {
  // Nothing is wanted for a business the country block holds: no registration leaves for it.
  if (KVCountryBlocker::applies()) return;
  const auto stored = token();
  const auto login = loginOfNow();
  if (!stored || !login) return;
  const auto& client = *login->client;
  auto record = Record::load();
  // A business this login's device was registered for before a change of business, or one whose
  // login a login of this run replaced, is let go; so is this merchant under another key.
  Record::Entry wanted;
  wanted.to = fieldsOf(client);
  if (client.sessionManager() && client.sessionManager()->baseURL()) {
    wanted.baseURL = client.sessionManager()->baseURL()->absoluteString();
  }
  wanted.deviceToken = *stored;
  wanted.authorization = login->token;
  wanted.channels = channelsToRegister();
  record.wantRegistered(login->business, std::move(wanted));
  const auto setAside = setAsideMerchantUUID();
  const auto merchant = client.merchantUUID();
  endAllBut(
      state_, record,
      [&](const std::string& business, const Record::Entry& entry) {
        return business == login->business || (setAside && setAside != merchant && entry.to.merchantUUID == setAside);
      },
      std::nullopt, std::nullopt);
  state_->loginOf[login->business] = KVTokenRenewal::shared().login();
  state_->renewedOnce.erase(login->business);
  state_->needsToken.erase(login->business);
  if (client.autoUser() && client.autoPass()) {
    state_->credentials[login->business] = {*client.autoUser(), *client.autoPass()};
  } else {
    state_->credentials.erase(login->business);
  }
  reconcile(state_);
}

void KVPushRegistrationManager::unregisterForNotificationChannels() {
  clearLocalNotifications();
  auto record = Record::load();
  const auto now = loginOfNow();
  const auto setAside = setAsideMerchantUUID();
  // With the login that ends as it is now: its token may have been renewed since it asked.
  endAllBut(
      state_, record,
      [&setAside](const std::string&, const Record::Entry& entry) {
        return setAside && entry.to.merchantUUID == setAside;
      },
      now ? std::optional<std::string>(now->business) : std::nullopt,
      now ? std::optional<std::string>(now->token) : std::nullopt);
  reconcile(state_);
}

void KVPushRegistrationManager::sendKeptWithdrawals() {
  // A start reads the disk, not what this process wrote last.
  const auto secret = KVBasicStore::stringInKeyChainForKey(kPushRegistrationRecordStoreKey);
  Json stored = secret ? Json::parse(secret->reveal(), nullptr, false) : Json();
  // The one withdrawal an earlier version kept.
  if (const auto kept = KVBasicStore::stringInKeyChainForKey(kPushWithdrawalStoreKey)) {
    Json entry = Json::parse(kept->reveal(), nullptr, false);
    std::optional<std::string> business;
    if (entry.is_object()) {
      KVAPIClientFields fields;
      const auto platform = entry.find("platform");
      fields.platform = platform != entry.end() && platform->is_number_integer() ? platform->get<int>() : 0;
      const auto text = [&entry](const char* key) -> std::optional<std::string> {
        const auto found = entry.find(key);
        return found != entry.end() && found->is_string() ? std::optional<std::string>(found->get<std::string>())
                                                          : std::nullopt;
      };
      fields.countryCode = text("countryCode");
      fields.merchantUUID = text("merchantUUID");
      fields.deviceId = text("deviceId");
      business = Record::businessOf(fields);
    }
    if (business) {
      entry.erase("id");
      entry["state"] = "withdraw";
      if (!stored.is_object()) stored = Json::object();
      auto entries = stored.find("entries");
      (entries != stored.end() && entries->is_object() ? *entries : stored)[*business] = entry;
    } else {
      foundation::Log::warning("A kept withdrawal of the push registration could not be read; it is dropped");
    }
    KVBasicStore::setInKeyChainNilString(std::nullopt, kPushWithdrawalStoreKey);
  }
  // None stored (or none readable): as a run finds it.
  auto kept = stored.is_object() ? Record::fromStored(stored) : Record::load();
  // What was on its way when the run before ended may still land.
  kept.started(now());
  // A business whose login ended without its withdrawal (a quit first, a stored login replaced)
  // goes now; the stored login's stays until that login ends.
  const auto merchant = storedMerchantUUID();
  endAllBut(
      state_, kept,
      [&merchant](const std::string&, const Record::Entry& entry) { return merchant && entry.to.merchantUUID == merchant; },
      std::nullopt, std::nullopt);
  for (const auto& [business, entry] : kept.entries()) {
    if (entry.wanted == Record::Wanted::withdrawn) {
      foundation::Log::info("A withdrawal of the push registration kept from an earlier run goes now");
      break;
    }
  }
  reconcile(state_);
}

// The one step: for each business, what the record decides, now or at its time.
void KVPushRegistrationManager::reconcile(const std::shared_ptr<State>& state) {
  auto record = Record::load();
  const double t = now();
  if (!record.letGoWithoutDate().empty()) {
    const auto pending = record.letGoWithoutDate();
    for (const auto& [baseURL, since] : pending) {
      if (const auto date = KVBackEndClock::dateOfRequestSentSince(baseURL, since)) {
        record.heardAfterLetGo(baseURL, *date);
      }
    }
    if (record.letGoWithoutDate().size() != pending.size()) record.save();
  }
  state->letGoWaits = !record.letGoWithoutDate().empty();
  const auto setAside = setAsideMerchantUUID();
  const auto login = loginOfNow();
  std::optional<double> earliest;
  std::vector<std::string> due;
  for (const auto& [business, entry] : record.entries()) {
    if (state->flying.count(business)) continue;
    // A set-aside stored login's business waits for the start that restores it, unless the login
    // of now is of it.
    if (setAside && entry.to.merchantUUID == setAside && !(login && login->business == business)) continue;
    const auto step = record.next(business, t);
    if (!step.ask) continue;
    if (step.at > t) {
      earliest = std::min(earliest.value_or(step.at), step.at);
      continue;
    }
    due.push_back(business);
  }
  // What left the record leaves nothing behind in memory.
  std::erase_if(state->loginOf, [&record](const auto& pair) { return !record.find(pair.first); });
  for (auto* kept : {&state->needsToken, &state->renewedOnce}) {
    std::erase_if(*kept, [&record](const std::string& business) { return !record.find(business); });
  }
  std::erase_if(state->credentials, [&record](const auto& pair) { return !record.find(pair.first); });

  for (const auto& business : due) ask(state, record, business);
  // A push waiting to be told apart is judged again, once this step is done.
  if (!state->changePosted) {
    state->changePosted = true;
    std::weak_ptr<State> posted = state;
    foundation::RunLoop::main().post([posted] {
      auto state = posted.lock();
      if (!state) return;
      state->changePosted = false;
      foundation::NotificationCenter::defaultCenter().post(KVPushRegistrationsDidChangeNotification);
    });
  }
  state->timer.cancel();
  if (earliest) {
    std::weak_ptr<State> weak = state;
    state->timer = foundation::RunLoop::main().postAfter(*earliest - t, [weak] {
      if (auto state = weak.lock()) reconcile(state);
    });
  }
}

void KVPushRegistrationManager::ask(const std::shared_ptr<State>& state, Record& record, const std::string& business) {
  const Record::Entry* entry = record.find(business);
  if (!entry) return;
  std::shared_ptr<KVPushAPIClient> client;
  const bool registration = entry->wanted == Record::Wanted::registered;
  if (registration) {
    // Only with the login of now: one of an earlier run waits for its login to ask.
    const auto login = loginOfNow();
    if (!login || login->business != business) return;
    const auto of = state->loginOf.find(business);
    const bool sameLogin = (of != state->loginOf.end() && of->second == KVTokenRenewal::shared().login()) ||
                           login->token == entry->authorization;
    if (!sameLogin) return;
    if (login->token != entry->authorization) record.renewed(business, login->token);
    client = login->client;
  } else {
    if (state->needsToken.count(business)) {
      renewToken(state, record, business);
      return;
    }
    client = clientOf(*entry);
    if (!client) {
      record.giveUp(business, "its entry could not be read");
      record.save();
      return;
    }
  }
  Flight flight;
  flight.id = ++state->flights;
  flight.sent = record.sent(business, now());
  flight.registration = registration;
  const auto id = flight.id;
  const auto sent = flight.sent;
  state->flying[business] = std::move(flight);
  // Written before it leaves: a quit before the answer leaves it on its way.
  record.save();
  std::weak_ptr<State> weak = state;
  auto returned = std::make_shared<bool>(false);
  auto task = client->registerPushForChannels(
      sent.channels, sent.deviceToken,
      [weak, business, id, returned](bool success, const std::optional<foundation::DomainError>& error) {
        afterTheCall(*returned, [weak, business, id, success, error] {
          if (auto state = weak.lock()) answered(state, business, id, success, error);
        });
      });
  *returned = true;
  if (auto found = state->flying.find(business); found != state->flying.end() && found->second.id == id) {
    found->second.task = std::move(task);
  }
  return;
}

void KVPushRegistrationManager::answered(const std::shared_ptr<State>& state, const std::string& business,
                                         std::uint64_t id, bool success,
                                         const std::optional<foundation::DomainError>& error) {
  const auto found = state->flying.find(business);
  if (found == state->flying.end() || found->second.id != id) return;
  const Flight flight = std::move(found->second);
  state->flying.erase(found);
  auto record = Record::load();
  Reading reading = readingOf(success, error);
  // Cancelled at the door: it never left.
  if (flight.neverLeft && reading.answer != Record::Answer::success) reading = {Record::Answer::tryAgain};
  const Record::Entry* entry = record.find(business);
  if (reading.tokenRefused && entry && !flight.registration && entry->wanted == Record::Wanted::withdrawn &&
      entry->authorization == flight.sent.authorization) {
    // The ended login's token has expired: once, a new one with its name and password.
    if (state->credentials.count(business) && !state->renewedOnce.count(business)) {
      record.answered(business, flight.sent, Record::Answer::expiredToken, now());
      state->needsToken.insert(business);
    } else {
      record.giveUp(business, "its login was refused");
    }
  } else {
    // Only a registration whose pushes count from its own Date is placed without one: a
    // withdrawal lets go at a later answer's Date, and no other answer needs its time.
    const bool placed = reading.answer == Record::Answer::success && entry &&
                        entry->wanted == Record::Wanted::registered && entry->fromOwnDate;
    const auto backEndTime = backEndTimeOf(entry ? entry->baseURL : std::string(), flight.task, placed);
    record.answered(business, flight.sent, reading.answer, now(), backEndTime);
  }
  record.save();
  reconcile(state);
}

std::optional<Record::BackEndTime> KVPushRegistrationManager::backEndTimeOf(const std::string& baseURL,
                                                                          const std::shared_ptr<net::DataTask>& task,
                                                                          bool placed) {
  const auto response = task ? task->response() : nullptr;
  if (const auto date = response ? response->date() : std::nullopt) return date->timeIntervalSinceReferenceDate();
  // No earlier than the back end's clock can read now.
  return placed ? KVBackEndClock::latestNow(baseURL) : std::nullopt;
}

void KVPushRegistrationManager::renewToken(const std::shared_ptr<State>& state, Record& record,
                                           const std::string& business) {
  const Record::Entry entry = *record.find(business);
  const Credentials given = state->credentials.at(business);
  auto auth = KVAuthAPIClient::APIClientForPlatform(entry.to.platform);
  const auto url = foundation::Url::parse(entry.baseURL);
  if (!auth || !url) {
    record.giveUp(business, "its login was refused");
    record.save();
    return;
  }
  auth->setFields(entry.to);
  // A session of its own: the new token is the ended login's, never the current one's.
  auth->setSessionManager(std::make_shared<KVHTTPSessionManager>(url));
  auth->setPassesBlocks(true);
  auth->setRenewsAnEndedLogin(true);
  Flight flight;
  flight.id = ++state->flights;
  const auto id = flight.id;
  state->flying[business] = std::move(flight);
  std::weak_ptr<State> weak = state;
  auto returned = std::make_shared<bool>(false);
  auth->renewToken(given.username, given.password,
                   [weak, business, id, auth, returned](const std::optional<foundation::Secret>& token,
                                                        const std::optional<foundation::DomainError>& error) {
                     afterTheCall(*returned, [weak, business, id, auth, token, error] {
                       tokenRenewed(weak, business, id, token, error);
                     });
                   });
  *returned = true;
}

void KVPushRegistrationManager::afterTheCall(bool returned, std::function<void()> answer) {
  if (returned) {
    answer();
  } else {
    foundation::RunLoop::main().post(std::move(answer));
  }
}

void KVPushRegistrationManager::tokenRenewed(const std::weak_ptr<State>& weak, const std::string& business,
                                             std::uint64_t id, const std::optional<foundation::Secret>& token,
                                             const std::optional<foundation::DomainError>& error) {
  auto state = weak.lock();
  if (!state) return;
  const auto found = state->flying.find(business);
  if (found == state->flying.end() || found->second.id != id) return;
  state->flying.erase(found);
  auto record = Record::load();
  const Record::Entry* entry = record.find(business);
  if (!entry || entry->wanted != Record::Wanted::withdrawn) {
    reconcile(state);
    return;
  }
  if (token && !token->empty()) {
    state->needsToken.erase(business);
    state->renewedOnce.insert(business);
    record.renewed(business, token->reveal());
  } else {
    // A passing fault of the token request waits and tries again, as the
    // withdrawal's own; a refusal of the name and password ends it.
    const auto reading = readingOf(false, error);
    if (reading.answer == Record::Answer::refused) {
      record.giveUp(business, "its login was refused");
    } else {
      Record::Sent asked{entry->wanted, entry->deviceToken, entry->authorization, {}, now()};
      record.answered(business, asked, Record::Answer::tryAgain, now());
    }
  }
  record.save();
  reconcile(state);
}

KVPushGate KVPushRegistrationManager::pushGate() const {
  const auto login = loginOfNow();
  if (!login) return {KVPushGate::State::closed};
  return Record::load().pushGate(login->business);
}

namespace {

// The base URL of the back end of the business logged in, when a login holds one.
std::optional<std::string> baseURLOfNow() {
  const auto login = loginOfNow();
  const auto& session = login ? login->client->sessionManager() : nullptr;
  if (!session || !session->baseURL()) return std::nullopt;
  return session->baseURL()->absoluteString();
}

}  // namespace

std::optional<double> KVPushRegistrationManager::latestBackEndTime() const {
  const auto base = baseURLOfNow();
  return base ? KVBackEndClock::latestNow(*base) : std::nullopt;
}

std::optional<double> KVPushRegistrationManager::earliestBackEndTime() const {
  const auto base = baseURLOfNow();
  return base ? KVBackEndClock::earliestNow(*base) : std::nullopt;
}

bool KVPushRegistrationManager::heardBackEndSince(double uptime) const {
  const auto base = baseURLOfNow();
  // Strictly after: a request that left in the same reading may have left before.
  return base && KVBackEndClock::dateOfRequestSentSince(*base, std::nextafter(uptime, HUGE_VAL)).has_value();
}

std::string KVPushRegistrationManager::backEndOfNow() const { return baseURLOfNow().value_or(std::string()); }

bool KVPushRegistrationManager::canAskBackEndTime() const { return baseURLOfNow() && KVAPI::paymentClient(); }

bool KVPushRegistrationManager::askBackEndTime(std::function<void(KVBackEndTimeRead)> ended) {
  if (!canAskBackEndTime()) return false;
  // The newest payment, read into nothing: the dashboard's own read, without the dashboard. It
  // goes through the request door with the login of now, so a block holds it and a log-out drops it.
  auto once = std::make_shared<std::function<void(KVBackEndTimeRead)>>(std::move(ended));
  KVAPI::paymentClient()->readNewestPayment([once](const std::shared_ptr<const net::Response>& response) {
    if (!*once) return;
    // Judged by its own answer: a Date read, an answer that dates nothing, or no word of the back end.
    auto read = KVBackEndTimeRead::noWord;
    if (response && response->date()) {
      read = KVBackEndTimeRead::dated;
    } else if (response && response->statusCode() >= 100 && response->statusCode() < 500) {
      read = KVBackEndTimeRead::undated;
    }
    foundation::RunLoop::main().post([ended = std::move(*once), read] { ended(read); });
    *once = nullptr;
  });
  return true;
}

void KVPushRegistrationManager::clearLocalNotifications() { services::LocalNotificationCenter::shared().cancelAll(); }
