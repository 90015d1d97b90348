#include "Source/backend/KVBackEndClock.h"

#include <deque>
#include <map>
#include <utility>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Answers kept per back end for dateOfRequestSentSince: enough for any wait between a withdrawal's
// answer and the next request, bounded so a long run keeps no more.
constexpr std::size_t kKeptAnswers = 64;

struct Heard {
  // The largest Date minus when its request left (sleep counted): the back end's clock can read
  // no more than this + the granularity + now.
  std::optional<double> ahead;
  // (when the request left on the monotonic clock, Date) of the latest answers, in the order they came.
  std::deque<std::pair<double, KVBackEndClock::BackEndTime>> answers;
  // The newest answer's Date less when it came (sleep counted).
  double behind = 0;
};

std::map<std::string, Heard>& all() {
  static std::map<std::string, Heard> heard;
  return heard;
}

}  // namespace

KVBackEndClock::Moment KVBackEndClock::Moment::now() {
  const auto& loop = foundation::RunLoop::main();
  return {loop.uptime(), loop.uptimeCountingSleep()};
}

void KVBackEndClock::heard(const std::string& baseURL, BackEndTime date, Moment sentAt) {
  auto& heard = all()[baseURL];
  const double ahead = date - sentAt.counted;
  if (!heard.ahead || ahead > *heard.ahead) heard.ahead = ahead;
  heard.answers.emplace_back(sentAt.uptime, date);
  heard.behind = date - foundation::RunLoop::main().uptimeCountingSleep();
  if (heard.answers.size() > kKeptAnswers) heard.answers.pop_front();
  foundation::NotificationCenter::defaultCenter().post(kDidHearNotification, baseURL);
}

std::optional<KVBackEndClock::BackEndTime> KVBackEndClock::latestNow(const std::string& baseURL) {
  const auto found = all().find(baseURL);
  if (found == all().end() || !found->second.ahead) return std::nullopt;
  return *found->second.ahead + kDateGranularitySeconds + foundation::RunLoop::main().uptimeCountingSleep();
}

std::optional<KVBackEndClock::BackEndTime> KVBackEndClock::earliestNow(const std::string& baseURL) {
  const auto found = all().find(baseURL);
  if (found == all().end() || found->second.answers.empty()) return std::nullopt;
  return found->second.behind + foundation::RunLoop::main().uptimeCountingSleep();
}

std::optional<KVBackEndClock::BackEndTime> KVBackEndClock::dateOfRequestSentSince(const std::string& baseURL,
                                                                                double since) {
  const auto found = all().find(baseURL);
  if (found == all().end()) return std::nullopt;
  std::optional<BackEndTime> earliest;
  for (const auto& [sentAt, date] : found->second.answers) {
    if (sentAt >= since && (!earliest || date < *earliest)) earliest = date;
  }
  return earliest;
}

void KVBackEndClock::reset() { all().clear(); }
