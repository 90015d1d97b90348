#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include "Source/notifications/PushManager.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/NotivoManagerProtocol.h"

// The entry of every push and every local notification. A push carries, per channel, the time
// of the channel's newest event; a channel acts when that time is strictly newer than the one it
// last handled, and its own push manager shows a local notification (application inactive or in
// the background) or a banner. An opened local notification goes back to its channel's manager.
// Each channel keeps its own last time across restarts. Pushes name no business: a channel's time
// counts for the business logged in only when the back end sent it after this device became
// registered for that business alone (KVPushRegistrationManagerProtocol::pushGate); a push that
// comes before that is known, or under a block, waits for it, and one sent before is dropped.
// A time is judged against the latest the back end's clock can read. Until an answer with a Date
// of that back end has been heard in the run there is no bound: a channel that would be told waits
// and a read of the back end's time is asked (at most one a minute); any answer with a Date then
// judges it. A time more than kAheadSeconds past that latest comes from a clock that ran ahead, or
// from a bound gone stale: this machine's clocks may have missed a pause (a virtual machine's host
// paused it). Such a channel waits for an answer of that back end to a request that left after the
// push came, or for a read asked after it came to end with a Date; judged again then, a time still
// past the bound is dropped and kept apart (the stream may hand it again at every start), and a
// channel's last time so far ahead is lowered to what that clock read at its newest answer, so a
// push sent since is told. One read serves every push that came before it was asked. A read that
// brought no word of the back end (no answer, a 5xx without a Date) judges nothing: the next goes a
// minute after it was asked. An answer without a Date, before any Date, shows a back end that
// dates nothing: its pushes are judged as they come for the rest of the run. Until a Date of the
// back end is heard, a push more than kAheadSeconds past this machine's own clock is told on no
// answer's word: it waits (reads a minute apart) for a Date, or for the run's end. Where no read
// can be asked, a push is otherwise judged with what is known. Main thread.
class NotivoManager : public NotivoManagerProtocol {
 public:
  // The newest time among the channels that acted on the last acting push.
  static constexpr const char* kTimestampKey = "notivo.timestamp";
  // Each channel's own last time: "notivo.timestamp.BOOKING" ...
  static std::string channelTimestampKey(const std::string& channel);
  // The times of a channel's pushes dated ahead of the back end's clock: "notivo.ahead.BOOKING" ...
  static std::string channelAheadKey(const std::string& channel);
  static constexpr double kAheadSeconds = 300;
  // Times kept apart per channel; past it the oldest goes.
  static constexpr std::size_t kMostAheadTimes = 16;

  struct Channel {
    std::string name;
    std::shared_ptr<PushManager> manager;
    double lastHandled = 0;
    bool actionNeeded = false;
    std::vector<double> ahead;  // times kept apart, oldest first
  };

  // Makes a channel's push manager (tests record what the managers are asked).
  using ManagerFactory = std::function<std::shared_ptr<PushManager>(const std::string& channel)>;
  // The managers of the channel table.
  static std::shared_ptr<PushManager> defaultManagerForChannel(const std::string& channel);

  explicit NotivoManager(ManagerFactory factory = defaultManagerForChannel);
  ~NotivoManager() override;
  // Its observer of the registrations holds it by address.
  NotivoManager(const NotivoManager&) = delete;
  NotivoManager& operator=(const NotivoManager&) = delete;

  // Pushes kept while it is not known whether they are the business logged in's, while a block
  // holds the application, or while a fresh answer of the back end is awaited; past it the oldest
  // is dropped.
  static constexpr std::size_t kMostWaitingPushes = 32;
  // Seconds from one read asked for the back end's time to the next.
  static constexpr double kSecondsBetweenReads = 60;
  std::size_t waitingPushes() const { return waiting_.size(); }

  // A first installation's state: every time 0.
  void reset();
  void didReceiveRemoteNotification(const foundation::Json& userInfo, ui::ApplicationState state,
                                    FetchCompletionHandler completionHandler) override;
  void didReceiveLocalNotification(const ui::LocalNotification& notification) override;

  const std::vector<Channel>& channels() const { return channels_; }

  static std::string bookingChannel() { return "BOOKING"; }
  static std::string paymentChannel() { return "PAYMENT"; }
  static std::string dealcapChannel() { return "DEAL_CAP"; }
  static std::string ugcHappyChannel() { return "REVIEW_HAPPY"; }
  static std::string ugcNeutralChannel() { return "REVIEW_NEUTRAL"; }
  static std::string ugcSadChannel() { return "REVIEW_SAD"; }

  // Whether pushes are acted on: a restored session of a user not in staff mode, a merchant of
  // access level 1 and a token.
  static bool canHandleNotifications();

 private:
  static std::optional<double> storedTimestamp(const std::string& key);
  void buildChannels(bool fromStore);
  struct Push {
    foundation::Json userInfo;
    ui::ApplicationState state;
    FetchCompletionHandler completion;
    // Judged again for these channels only (the others were judged when it came); all when empty.
    std::vector<std::string> channels;
    // When it came, on the run loop's monotonic clock: an answer to a request that left since is fresh.
    double cameAt = 0;
    // Some of its channels wait for an answer of the back end (its first Date, or a fresh one).
    bool awaitsAnswer = false;
    // Why it waits, as last said (said again only when that changes).
    std::string said;
  };
  // The channels whose time is newer than they last handled and than `after`, and not ahead of
  // the back end's clock (`told`); those that wait for an answer of it (`waiting`, and why).
  struct Selection {
    std::vector<Channel*> told;
    std::vector<std::string> waiting;
    const char* why = "";
  };
  Selection channelsNeedingAction(const Push& push, double after);
  // Channels whose last time is ahead of the back end's latest come down to its earliest: a push
  // sent since is later than that.
  void lowerTimesAhead(double latest, double earliest);
  void keepApart(Channel& channel, double time);
  void judge(Push push);
  void wait(Push push, const char* why);
  void act(Push push, double after);
  void judgeWaiting();
  // A read of the back end of now, asked at or after the push came, ended with a Date.
  bool aDatedReadEndedFor(const Push& push) const;
  // Such a read is on its way, or one ended: it is served.
  bool served(const Push& push) const;
  // A push waits for an answer and no read serves it.
  bool aPushNeedsARead() const;
  // A read for the pushes that wait for an answer and are served by none: on the next pass, or a
  // minute after the last one was asked.
  void askReadIfNeeded();
  void askRead();
  void readEnded(double askedAt, const std::string& backEnd, KVBackEndTimeRead read);

  struct Read {
    double askedAt = 0;
    std::string backEnd;
  };
  // Reads of the back end's time: those on their way; when the last was asked; per back end, the
  // newest asking among those that ended with a Date; the back ends that answered without a Date
  // before any was heard (they date nothing).
  std::vector<Read> readsOnTheirWay_;
  std::optional<double> lastReadAskedAt_;
  std::map<std::string, double> datedReadsUpTo_;
  std::set<std::string> datesNothing_;
  foundation::WorkHandle readTimer_;
  bool judgingPosted_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  foundation::ObserverToken clockHeard_;

  ManagerFactory factory_;
  std::vector<Channel> channels_;
  std::vector<Push> waiting_;
  foundation::ObserverToken registrationsChanged_;
  foundation::ObserverToken blockLifted_;
};
