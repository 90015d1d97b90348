#include "Source/notifications/NotivoManager.h"

#include <algorithm>

#include "Source/backend/KVBackEndClock.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/notifications/BookingPushManager.h"
#include "Source/notifications/DealCapPushManager.h"
#include "Source/notifications/PaymentPushManager.h"
#include "Source/notifications/UgcPushManager.h"
#include "Source/shell/FeatureManager.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/module/MissingConfigurationError.h"
#include "Source/tracking/RemoteLogger.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"

namespace {

double numberIn(const foundation::Json& value) {
  // Whole and fractional numbers count; texts and anything else count as 0.
  return value.is_number() ? value.get<double>() : 0.0;
}

}  // namespace

std::string NotivoManager::channelTimestampKey(const std::string& channel) {
  std::string key = kTimestampKey;
  key += '.';
  key += channel;
  return key;
}

std::string NotivoManager::channelAheadKey(const std::string& channel) { return "notivo.ahead." + channel; }

NotivoManager::NotivoManager(ManagerFactory factory) : factory_(std::move(factory)) {
  buildChannels(true);
  auto& center = foundation::NotificationCenter::defaultCenter();
  registrationsChanged_ = center.addObserver(KVPushRegistrationsDidChangeNotification,
                                             [this](const foundation::Notification&) { judgeWaiting(); });
  blockLifted_ = center.addObserver(KVApplicationBlockDidLiftNotification,
                                    [this](const foundation::Notification&) { judgeWaiting(); });
  // Every answer with a Date moves the bound: a push that waits for one is judged again, on the
  // next pass (the answer's own handlers run first).
  clockHeard_ = center.addObserver(KVBackEndClock::kDidHearNotification, [this](const foundation::Notification&) {
    if (judgingPosted_ || std::none_of(waiting_.begin(), waiting_.end(), [](const Push& p) { return p.awaitsAnswer; })) {
      return;
    }
    judgingPosted_ = true;
    foundation::RunLoop::main().post([this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.expired()) return;
      judgingPosted_ = false;
      judgeWaiting();
    });
  });
}

NotivoManager::~NotivoManager() {
  foundation::NotificationCenter::defaultCenter().removeObserver(registrationsChanged_);
  foundation::NotificationCenter::defaultCenter().removeObserver(blockLifted_);
  foundation::NotificationCenter::defaultCenter().removeObserver(clockHeard_);
  readTimer_.cancel();
  alive_.reset();
  // Not kept apart: the next run judges them afresh if the stream hands them again.
  for (auto& push : waiting_) {
    if (push.completion) push.completion(1);
  }
}

std::shared_ptr<PushManager> NotivoManager::defaultManagerForChannel(const std::string& channel) {
  if (channel == bookingChannel()) return std::make_shared<BookingPushManager>();
  if (channel == paymentChannel()) return std::make_shared<PaymentPushManager>();
  if (channel == dealcapChannel()) return std::make_shared<DealCapPushManager>(FeatureManager::shared());
  // Each review channel has its own manager, so its own banner.
  return std::make_shared<UgcPushManager>();
}

std::optional<double> NotivoManager::storedTimestamp(const std::string& key) {
  const auto value = foundation::UserDefaults::standard().object(key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

void NotivoManager::buildChannels(bool fromStore) {
  // A channel without its own time starts from the shared one an older version kept.
  const double shared = fromStore ? storedTimestamp(kTimestampKey).value_or(0) : 0;
  channels_.clear();
  for (const auto& name : {bookingChannel(), paymentChannel(), dealcapChannel(), ugcHappyChannel(), ugcNeutralChannel(),
                           ugcSadChannel()}) {
    const double last = fromStore ? storedTimestamp(channelTimestampKey(name)).value_or(shared) : 0;
    std::vector<double> ahead;
    if (const auto kept = fromStore ? foundation::UserDefaults::standard().array(channelAheadKey(name)) : std::nullopt) {
      for (const auto& time : *kept) {
        if (time.is_number() && ahead.size() < kMostAheadTimes) ahead.push_back(time.get<double>());
      }
    }
    channels_.push_back(
        Channel{name, factory_ ? factory_(name) : defaultManagerForChannel(name), last, false, std::move(ahead)});
  }
}

void NotivoManager::reset() {
  auto& defaults = foundation::UserDefaults::standard();
  (void)defaults.setDouble(kTimestampKey, 0.0);
  for (const auto& channel : channels_) {
    (void)defaults.setDouble(channelTimestampKey(channel.name), 0.0);
    (void)defaults.removeObject(channelAheadKey(channel.name));
  }
  (void)defaults.synchronize();
  buildChannels(false);
}

bool NotivoManager::canHandleNotifications() {
  const auto configuration = KVConfigurationManager::sharedMananger().configuration();
  const auto user = configuration ? configuration->appUser() : nullptr;
  const auto merchant = user ? user->merchantLogin() : nullptr;
  if (user && merchant) {
    const auto token = user->token();
    return !user->staffModeValue() && merchant->accessLevel() == 1 && token && !token->empty();
  }
  // No restored session: the gate stays closed (stored preferences do not decide access). The
  // state is reported; the error carries only whether a token exists.
  RemoteLogger::logError(MissingConfigurationError::configurationError(), std::nullopt, std::string("0"),
                         std::string());
  return false;
}

void NotivoManager::keepApart(Channel& channel, double time) {
  if (std::find(channel.ahead.begin(), channel.ahead.end(), time) != channel.ahead.end()) return;
  channel.ahead.push_back(time);
  if (channel.ahead.size() > kMostAheadTimes) channel.ahead.erase(channel.ahead.begin());
  (void)foundation::UserDefaults::standard().setObject(channelAheadKey(channel.name), foundation::Json(channel.ahead));
}

void NotivoManager::lowerTimesAhead(double latest, double earliest) {
  auto& defaults = foundation::UserDefaults::standard();
  for (auto& channel : channels_) {
    if (channel.lastHandled <= latest + kAheadSeconds) continue;
    // Told already: kept apart, so that the stream handing it again does not tell it twice.
    keepApart(channel, channel.lastHandled);
    foundation::Log::info("The ", channel.name, " channel's last time was ahead of the back end's clock; it comes ",
                          "down to what that clock read at its newest answer");
    channel.lastHandled = std::min(earliest, latest);
    (void)defaults.setDouble(channelTimestampKey(channel.name), channel.lastHandled);
  }
}

NotivoManager::Selection NotivoManager::channelsNeedingAction(const Push& push, double after) {
  Selection selection;
  if (!canHandleNotifications()) return selection;
  const auto& userInfo = push.userInfo;
  if (!userInfo.is_object()) return selection;
  auto g = userInfo.find("g");
  if (g == userInfo.end() || !g->is_object()) return selection;
  auto times = g->find("channels");
  if (times == g->end() || !times->is_object()) return selection;
  const auto& registrations = KVPushRegistrationManagerProtocol::shared();
  const auto latest = registrations.latestBackEndTime();
  if (latest) lowerTimesAhead(*latest, registrations.earliestBackEndTime().value_or(*latest));
  // Where no read can be asked nothing would end the wait: judged with what is known.
  const bool canAsk = registrations.canAskBackEndTime();
  // The bound is as fresh as an answer to a request that left after the push came, or as a read
  // asked for it that ended with a Date: a time past it then is the clock's, not a stale bound's.
  const bool freshAnswer = registrations.heardBackEndSince(push.cameAt) || aDatedReadEndedFor(push);
  const bool boundIsFresh = freshAnswer || !canAsk;
  // Before the back end's first Date there is no bound at all, unless that back end dates nothing.
  const bool awaitsFirstDate = !latest && canAsk && !datesNothing_.count(registrations.backEndOfNow());
  // Without a Date of it, this machine's clock bounds a push: one past it is not told on the word
  // of an answer that dates nothing (told, its time would silence its channel).
  const double machineNow = foundation::RunLoop::main().now();
  bool judgedAsKnown = false;
  for (auto& channel : channels_) {
    if (!push.channels.empty() &&
        std::find(push.channels.begin(), push.channels.end(), channel.name) == push.channels.end()) {
      continue;
    }
    auto entry = times->find(channel.name);
    if (entry == times->end()) continue;
    const double time = numberIn(*entry);
    if (time <= 0) continue;
    if (std::find(channel.ahead.begin(), channel.ahead.end(), time) != channel.ahead.end()) {
      foundation::Log::info("Push dropped: the ", channel.name, " event was dated ahead of the back end's clock ",
                            "when it came before");
      continue;
    }
    if (latest && time > *latest + kAheadSeconds) {
      if (!boundIsFresh) {
        selection.waiting.push_back(channel.name);
        selection.why = "it is dated past the back end's clock as last heard, which a fresh answer may move";
        continue;
      }
      judgedAsKnown = judgedAsKnown || !freshAnswer;
      // Not the back end's now: its time would silence the channel until that clock caught up.
      keepApart(channel, time);
      foundation::Log::info("Push dropped: the ", channel.name, " event is dated ahead of the back end's clock");
      continue;
    }
    if (time <= channel.lastHandled) {
      foundation::Log::info("Push dropped: the ", channel.name, " event is not newer than the last one told");
      continue;
    }
    if (time <= after) {
      // Sent while this device may have been another business's: its event is not this one's.
      foundation::Log::info("Push dropped: the ", channel.name, " event was sent before this device was registered ",
                            "for the business now logged in alone");
      continue;
    }
    if (awaitsFirstDate) {
      selection.waiting.push_back(channel.name);
      selection.why = "its back end's clock has not been heard in this run yet";
      continue;
    }
    if (!latest && time > machineNow + kAheadSeconds) {
      selection.waiting.push_back(channel.name);
      selection.why = "it is dated past this machine's clock, and no Date of its back end was heard in this run";
      continue;
    }
    judgedAsKnown = judgedAsKnown || (!latest && !canAsk);
    channel.lastHandled = time;
    channel.actionNeeded = true;
  }
  if (judgedAsKnown) {
    foundation::Log::info("The back end's time cannot be asked now: a push is judged with what is known of its clock");
  }
  for (auto& channel : channels_) {
    if (channel.actionNeeded) selection.told.push_back(&channel);
  }
  return selection;
}

void NotivoManager::didReceiveRemoteNotification(const foundation::Json& userInfo, ui::ApplicationState state,
                                                 FetchCompletionHandler completionHandler) {
  // What waits is judged first, in the order it came: a push told before an earlier one of its
  // channel would have that one dropped as not newer.
  judgeWaiting();
  judge({userInfo, state, std::move(completionHandler), {}, foundation::RunLoop::main().uptime(), false, {}});
}

void NotivoManager::wait(Push push, const char* why) {
  if (waiting_.size() >= kMostWaitingPushes) {
    foundation::Log::info("Push dropped: too many wait to be told");
    if (waiting_.front().completion) waiting_.front().completion(1);
    waiting_.erase(waiting_.begin());
  }
  if (push.said != why) {
    foundation::Log::info("Push waits: ", why);
    push.said = why;
  }
  waiting_.push_back(std::move(push));
}

void NotivoManager::judge(Push push) {
  // Nothing is fetched or shown over a block: told once it lifts.
  if (KVApplicationBlock::holds("a push")) {
    wait(std::move(push), "a block holds the application");
    return;
  }
  const KVPushGate gate = KVPushRegistrationManagerProtocol::shared().pushGate();
  switch (gate.state) {
    case KVPushGate::State::closed:
      foundation::Log::info("Push dropped: this device is not registered for the business now logged in");
      if (push.completion) push.completion(1);
      return;
    case KVPushGate::State::undecided:
      // Told apart once the registrations are answered (or the login ends).
      wait(std::move(push), gate.waitsFor);
      return;
    case KVPushGate::State::open:
      act(push, gate.after);
      return;
  }
}

void NotivoManager::judgeWaiting() {
  // Still blocked: they go on waiting (said once, when each came).
  if (waiting_.empty() || KVApplicationBlock::isUp()) return;
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& push : waiting) {
    // Told as the application is now, not as it was when the push came.
    push.state = ui::Application::shared().applicationState();
    push.awaitsAnswer = false;
    judge(std::move(push));
  }
}

bool NotivoManager::aDatedReadEndedFor(const Push& push) const {
  const auto found = datedReadsUpTo_.find(KVPushRegistrationManagerProtocol::shared().backEndOfNow());
  return found != datedReadsUpTo_.end() && found->second >= push.cameAt;
}

bool NotivoManager::served(const Push& push) const {
  if (aDatedReadEndedFor(push)) return true;
  const std::string backEnd = KVPushRegistrationManagerProtocol::shared().backEndOfNow();
  return std::any_of(readsOnTheirWay_.begin(), readsOnTheirWay_.end(), [&](const Read& read) {
    return read.backEnd == backEnd && read.askedAt >= push.cameAt;
  });
}

bool NotivoManager::aPushNeedsARead() const {
  return std::any_of(waiting_.begin(), waiting_.end(), [this](const Push& p) { return p.awaitsAnswer && !served(p); });
}

void NotivoManager::askReadIfNeeded() {
  // With no read to ask, an answer of any request with a Date (or the login's end) ends the wait.
  if (readTimer_.isPending() || !aPushNeedsARead() || !KVPushRegistrationManagerProtocol::shared().canAskBackEndTime()) {
    return;
  }
  const double now = foundation::RunLoop::main().uptime();
  const double due = lastReadAskedAt_ ? std::max(0.0, *lastReadAskedAt_ + kSecondsBetweenReads - now) : 0.0;
  // On a later pass even when due now: the pushes handed over with this one are served by it too.
  readTimer_ = foundation::RunLoop::main().postAfter(due, [this] {
    readTimer_ = {};
    if (aPushNeedsARead()) askRead();
  });
}

void NotivoManager::askRead() {
  const double askedAt = foundation::RunLoop::main().uptime();
  auto& registrations = KVPushRegistrationManagerProtocol::shared();
  const std::string backEnd = registrations.backEndOfNow();
  std::weak_ptr<bool> alive = alive_;
  lastReadAskedAt_ = askedAt;
  const bool asked = registrations.askBackEndTime([this, alive, askedAt, backEnd](KVBackEndTimeRead read) {
    if (!alive.expired()) readEnded(askedAt, backEnd, read);
  });
  if (!asked) {
    // Tried again a minute later, as after a read that brought no word.
    foundation::Log::warning("The back end's time could not be asked: the pushes that wait for it wait on");
    askReadIfNeeded();
    return;
  }
  foundation::Log::info("The back end's time is asked: a push waits for an answer of it");
  readsOnTheirWay_.push_back({askedAt, backEnd});
}

void NotivoManager::readEnded(double askedAt, const std::string& backEnd, KVBackEndTimeRead read) {
  const auto found = std::find_if(readsOnTheirWay_.begin(), readsOnTheirWay_.end(), [&](const Read& r) {
    return r.askedAt == askedAt && r.backEnd == backEnd;
  });
  if (found != readsOnTheirWay_.end()) readsOnTheirWay_.erase(found);
  const bool dateHeard = KVBackEndClock::latestNow(backEnd).has_value();
  switch (read) {
    case KVBackEndTimeRead::dated: {
      auto& upTo = datedReadsUpTo_[backEnd];
      upTo = std::max(upTo, askedAt);
      break;
    }
    case KVBackEndTimeRead::undated:
      if (!dateHeard && datesNothing_.count(backEnd)) {
        foundation::Log::info("The read of the back end's time was answered without a Date again: the pushes dated ",
                              "past this machine's clock wait for the next read");
        break;
      }
      if (!dateHeard) {
        // A back end that dates nothing: waiting for its Date would wait for ever.
        foundation::Log::info("The read of the back end's time was answered without a Date: that back end dates ",
                              "nothing, and its pushes are judged as they come (one past this machine's clock ",
                              "waits for a Date)");
        datesNothing_.insert(backEnd);
        break;
      }
      foundation::Log::info("The read of the back end's time was answered without a Date: the pushes that wait ",
                            "for it wait for the next read");
      break;
    case KVBackEndTimeRead::noWord:
      foundation::Log::info("The read of the back end's time ended with no word of it (no answer, or a server error ",
                            "without a Date): the pushes that wait for it wait for the next read");
      break;
  }
  judgeWaiting();
  // Those it did not judge ask the next read (judging asks only for pushes it keeps waiting).
  askReadIfNeeded();
}

void NotivoManager::act(Push push, double after) {
  const auto& userInfo = push.userInfo;
  const auto selection = channelsNeedingAction(push, after);
  const auto& selected = selection.told;
  if (!selection.waiting.empty()) {
    // Its other channels are told now; the push's fetch is answered once, by whichever ends it.
    Push rest{push.userInfo, push.state, nullptr, selection.waiting, push.cameAt, true, push.said};
    if (selected.empty()) std::swap(rest.completion, push.completion);
    wait(std::move(rest), selection.why);
    askReadIfNeeded();
  }
  if (selected.empty()) {
    if (push.completion) push.completion(1);
    return;
  }
  MTNotificationManager::postAppDidReceiveNotification();
  const bool background =
      push.state == ui::ApplicationState::Inactive || push.state == ui::ApplicationState::Background;
  // The managers are held for the calls: a manager may start work that outlives this loop.
  std::vector<std::pair<std::shared_ptr<PushManager>, std::string>> calls;
  for (Channel* channel : selected) calls.emplace_back(channel->manager, channel->name);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const auto& [manager, name] = calls[i];
    if (background) {
      manager->handleNotificationInBackground(userInfo, name);
    } else {
      manager->handleNotificationInForeground(userInfo, name);
    }
    selected[i]->actionNeeded = false;
  }
  double newest = 0;
  auto& defaults = foundation::UserDefaults::standard();
  for (Channel* channel : selected) {
    if (channel->lastHandled >= newest) newest = channel->lastHandled;
    (void)defaults.setDouble(channelTimestampKey(channel->name), channel->lastHandled);
  }
  (void)defaults.setDouble(kTimestampKey, newest);
  (void)defaults.synchronize();
  if (push.completion) push.completion(0);
}

void NotivoManager::didReceiveLocalNotification(const ui::LocalNotification& notification) {
  const auto& info = notification.userInfo;
  if (!info.is_object()) return;
  auto entry = info.find(PushManager::kChannelKey);
  if (entry == info.end() || !entry->is_string()) return;
  const std::string name = entry->get<std::string>();
  if (KVApplicationBlock::holds("a tapped notification")) return;
  for (const auto& channel : channels_) {
    if (channel.name != name) continue;
    MTNotificationManager::postAppDidReceiveNotification();
    auto manager = channel.manager;
    (void)manager->handleNotificationTap(name);
    return;
  }
}
