/*
 * Measures network requests: a slot is filled when a request is sent, found again by request ID
 * when it ends, and the completed record goes to the file manager. Requests arrive through the two
 * notifications or the static functions, and both ways meet in open() and close(). mutex_ guards
 * the slots, and functions ending in Locked need it held; the ID, prefix and common-parameter
 * providers are called with it released. Separate mutexes guard the process-wide instance and the
 * replaceable clock.
 */
#include "metrics/KXNetworkPerformance.h"

#include <chrono>
#include <climits>
#include <cmath>

#include "metrics/KXMetricsDebug.h"
#include "metrics/KXSpoorixRecordGeneratorDelegate.h"

namespace {

// Must be held around each use of sharedSlot(), which returns a bare reference and does no locking
// itself.
std::mutex gSharedMutex;

// The default notification centre is made before the slot, so that it is released after the
// object in the slot (which stops observing it) at the end of the process.
std::shared_ptr<KXNetworkPerformance>& sharedSlot() {
  static foundation::NotificationCenter& centre = foundation::NotificationCenter::defaultCenter();
  (void)centre;
  static std::shared_ptr<KXNetworkPerformance> slot;
  return slot;
}

std::mutex gClockMutex;
std::function<double()> gClock;
// Whether a clock is given: without one, no lock is taken.
std::atomic<bool> gHasClock{false};

double steadyMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// any_cast matches the exact stored type, so an unsigned value, for instance, gives nothing. A
// double loses its fraction, and text is read as far as its leading number goes: "200 OK" gives
// 200. Text without a leading number gives 0, which onRequestReceived refuses as a status but
// passes on as a length.
std::optional<long long> integerFrom(const std::any* value) {
  if (!value || !value->has_value()) return std::nullopt;
  if (auto v = std::any_cast<long>(value)) return *v;
  if (auto v = std::any_cast<int>(value)) return *v;
  if (auto v = std::any_cast<long long>(value)) return *v;
  if (auto v = std::any_cast<double>(value)) return static_cast<long long>(*v);
  if (auto v = std::any_cast<std::string>(value)) {
    try {
      return std::stoll(*v);
    } catch (...) {
      return 0;
    }
  }
  return std::nullopt;
}

const std::any* userInfoAt(const foundation::Notification& notification, const char* key) {
  auto it = notification.userInfo.find(key);
  return it == notification.userInfo.end() ? nullptr : &it->second;
}

}  // namespace

std::shared_ptr<KXNetworkPerformance> KXNetworkPerformance::initWithFileManager(
    std::weak_ptr<KXFileManagerProtocol> fileManager, std::weak_ptr<KXCommonParametersProtocol> commonParametersDelegate,
    std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator,
    std::weak_ptr<KXEventNamePrefixProtocol> eventNamePrefixProtocol) {
  auto producer = std::make_shared<KXNetworkPerformance>(std::move(fileManager), std::move(commonParametersDelegate),
                                                         std::move(idGenerator), std::move(eventNamePrefixProtocol));
  // Subscribing waits until a shared_ptr owns the object; in the constructor weak_from_this()
  // would still be empty and the handlers would never reach it.
  producer->observe();
  std::lock_guard lock(gSharedMutex);
  sharedSlot() = producer;
  return producer;
}

KXNetworkPerformance::KXNetworkPerformance(std::weak_ptr<KXFileManagerProtocol> fileManager,
                                           std::weak_ptr<KXCommonParametersProtocol> delegate,
                                           std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator,
                                           std::weak_ptr<KXEventNamePrefixProtocol> eventNamePrefixDelegate)
    : delegate_(std::move(delegate)),
      fileManager_(std::move(fileManager)),
      idGenerator_(std::move(idGenerator)),
      eventNamePrefixDelegate_(std::move(eventNamePrefixDelegate)) {}

KXNetworkPerformance::~KXNetworkPerformance() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.removeObserver(sentToken_);
  center.removeObserver(receivedToken_);
}

void KXNetworkPerformance::observe() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  // The handlers hold a weak reference, so they do not keep the producer alive and its destructor
  // can run and remove them. Their lock() keeps the object for the length of one call.
  std::weak_ptr<KXNetworkPerformance> weakSelf = weak_from_this();
  sentToken_ = center.addObserver(kRequestSentNotification, [weakSelf](const foundation::Notification& n) {
    if (auto self = weakSelf.lock()) self->onRequestSent(n);
  });
  receivedToken_ = center.addObserver(kRequestReceivedNotification, [weakSelf](const foundation::Notification& n) {
    if (auto self = weakSelf.lock()) self->onRequestReceived(n);
  });
}

void KXNetworkPerformance::onRequestSent(const foundation::Notification& notification) {
  const auto* request = notification.userInfoValue<KXNetworkRequestInfo>("request");
  const auto* requestID = notification.userInfoValue<std::string>("request_id");
  if (!request || !requestID || requestID->empty()) return;
  open(*request, *requestID);
}

void KXNetworkPerformance::onRequestReceived(const foundation::Notification& notification) {
  const auto* requestID = notification.userInfoValue<std::string>("request_id");
  if (!requestID || requestID->empty()) return;
  const auto status = integerFrom(userInfoAt(notification, "statusCode"));
  // Without a status of at least 1 the record stays open, until a direct close or its expiry.
  if (!status || *status < 1) return;
  const auto length = integerFrom(userInfoAt(notification, "length"));
  const auto* error = notification.userInfoValue<std::string>("error");
  close(*requestID, static_cast<long>(*status), length,
        error ? std::optional<std::string>(*error) : std::nullopt);
}

std::shared_ptr<KXNetworkPerformance> KXNetworkPerformance::sharedInstance() {
  std::shared_ptr<KXNetworkPerformance> producer;
  {
    std::lock_guard lock(gSharedMutex);
    producer = sharedSlot();
  }
  if (!producer) KXMetricsDebug::log("KXSpoorix -> Warning - KXMetrics needs to be initializated");
  return producer;
}

void KXNetworkPerformance::clearSharedInstance() {
  std::lock_guard lock(gSharedMutex);
  sharedSlot().reset();
}

double KXNetworkPerformance::milliseconds() {
  if (!gHasClock.load(std::memory_order_acquire)) return steadyMilliseconds();
  std::function<double()> clock;
  {
    // Copied so that the clock runs outside the lock. It can be empty despite the flag, when
    // another thread removes it between the check and the lock; the steady clock then answers.
    std::lock_guard lock(gClockMutex);
    clock = gClock;
  }
  return clock ? clock() : steadyMilliseconds();
}

void KXNetworkPerformance::setMillisecondClock(std::function<double()> clock) {
  std::lock_guard lock(gClockMutex);
  gClock = std::move(clock);
  gHasClock.store(static_cast<bool>(gClock), std::memory_order_release);
}

void KXNetworkPerformance::openNetworkPerformaceLog(const KXNetworkRequestInfo& request, const std::string& requestID) {
  if (auto producer = sharedInstance()) producer->open(request, requestID);
}

void KXNetworkPerformance::openNetworkPerformaceLog(std::string_view url, std::string_view method,
                                                    std::string_view requestID) {
  if (auto producer = sharedInstance()) producer->open(url, method, requestID);
}

void KXNetworkPerformance::closeNetworkPerformanceLogWithRequestID(const std::optional<std::string>& requestID,
                                                                   std::optional<long> statusCode,
                                                                   std::optional<long long> responseLength,
                                                                   const std::optional<std::string>& errorMessage) {
  auto producer = sharedInstance();
  if (!producer) return;
  if (!requestID) {
    KXMetricsDebug::log("KXSpoorix -> Network performance with ID:(null) cannot be closed because it never was opened");
    return;
  }
  producer->close(*requestID, statusCode, responseLength, errorMessage);
}

void KXNetworkPerformance::open(const KXNetworkRequestInfo& request, const std::string& requestID) {
  open(request.url, request.method, requestID);
}

void KXNetworkPerformance::open(std::string_view url, std::string_view method, std::string_view requestID) {
  std::shared_ptr<KXMetricsIDGeneratorProtocol> ids;
  std::shared_ptr<KXEventNamePrefixProtocol> prefixDelegate;
  {
    std::lock_guard lock(mutex_);
    ids = idGenerator_.lock();
    prefixDelegate = eventNamePrefixDelegate_.lock();
  }
  // Only what the moment of sending decides is taken here; the rest of the record is made from
  // it on the writer's queue.
  const std::optional<std::string> prefix = prefixDelegate ? prefixDelegate->eventNamePrefix() : std::nullopt;
  std::optional<std::string> eventID;
  if (ids) eventID = ids->eventID();
  const foundation::Date sentAt = foundation::Date::now();
  const double now = milliseconds();

  std::lock_guard lock(mutex_);
  // Expiry has no timer: it happens only on an open or a close. An ID still found afterwards is
  // overwritten in place with a new start time; otherwise the first free slot is taken. With 2 of
  // 3 slots open, a new ID goes to index 2 and the count becomes 3.
  expireOpenRecordsLocked(now);
  std::size_t at = findLocked(requestID);
  if (at == openCount_) {
    if (openCount_ == open_.size()) open_.emplace_back();
    at = openCount_++;
  }
  OpenRecord& slot = open_[at];
  KXNetworkRecord& record = slot.record;
  record.url.assign(url);
  record.method.assign(method);
  record.eventName = eventNameLocked(prefix);
  record.eventID = std::move(eventID);
  record.sentAt = sentAt;
  record.requestID.assign(requestID);
  slot.requestTimestamp = now;
}

void KXNetworkPerformance::close(const std::string& requestID, std::optional<long> statusCode,
                                 std::optional<long long> responseLength, const std::optional<std::string>& errorMessage) {
  // The record being closed on this thread; its buffers go back to the slots for later records.
  thread_local KXNetworkRecord closing;
  const double now = milliseconds();
  double opened = 0;
  std::shared_ptr<KXCommonParametersProtocol> common;
  std::shared_ptr<KXFileManagerProtocol> files;
  {
    std::lock_guard lock(mutex_);
    // A request that ran longer than the lifetime is dropped here, so the lookup below misses it
    // and nothing is written.
    expireOpenRecordsLocked(now);
    const std::size_t at = findLocked(requestID);
    if (at == openCount_) {
      KXMetricsDebug::log("KXSpoorix -> Network performance with ID:" + requestID +
                          " cannot be closed because it never was opened");
      return;
    }
    // Swapped rather than copied: the slot receives the buffers of the record this thread closed
    // before, and the next open() assigns into them.
    std::swap(closing, open_[at].record);
    opened = open_[at].requestTimestamp;
    removeLocked(at);
    common = delegate_.lock();
    files = fileManager_.lock();
  }
  // With the file manager gone the record is lost; it has already left the slots, so a second
  // close finds nothing.
  if (!files) return;
  // The fraction is cut off and the result clamped before the cast, as converting a double outside
  // the int32 range is undefined. Opened at 1000.25 and closed at 1250.75 gives 250.5, stored as
  // 250.
  const double elapsed = std::trunc(now - opened);
  closing.durationMs = static_cast<std::int32_t>(std::max<double>(INT32_MIN, std::min<double>(INT32_MAX, elapsed)));
  closing.statusCode = statusCode;
  closing.responseLength = responseLength;
  closing.errorMessage = errorMessage;
  // The session, page and user as they are when the request ends.
  closing.session = common ? common->sharedSessionObject() : nullptr;
  closing.page = common ? common->sharedPageObject() : nullptr;
  closing.user = common ? common->sharedUserObject() : nullptr;
  files->trackNetworkRecord(closing);
  // closing lives as long as its thread, so without these resets it would hold on to the last
  // session, page and user until the next close there.
  closing.session.reset();
  closing.page.reset();
  closing.user.reset();
}

std::size_t KXNetworkPerformance::findLocked(std::string_view requestID) const {
  for (std::size_t i = 0; i < openCount_; ++i) {
    if (open_[i].record.requestID == requestID) return i;
  }
  return openCount_;
}

void KXNetworkPerformance::removeLocked(std::size_t at) {
  // The last open slot fills the gap to keep the open ones contiguous: removing index 0 of 3
  // brings slot 2 there and leaves a count of 2, with the freed record just past the end.
  --openCount_;
  if (at != openCount_) std::swap(open_[at], open_[openCount_]);
}

const std::string& KXNetworkPerformance::eventNameLocked(const std::optional<std::string>& prefix) {
  // eventNameKnown_ covers the first call: eventNamePrefix_ starts empty, so a missing prefix
  // would compare equal and return the name before it was made.
  if (!eventNameKnown_ || prefix != eventNamePrefix_) {
    eventName_ = KXEventNameWithPrefix("network-mobile", prefix);
    eventNamePrefix_ = prefix;
    eventNameKnown_ = true;
  }
  return eventName_;
}

void KXNetworkPerformance::expireOpenRecordsLocked(double now) {
  // i advances only when nothing is removed, since removeLocked can put an unchecked record at the
  // same index. The comparison is strict: a record exactly 600000 ms old stays.
  for (std::size_t i = 0; i < openCount_;) {
    if (now - open_[i].requestTimestamp > kOpenRecordLifetimeMilliseconds) {
      KXMetricsDebug::log("KXSpoorix -> Network performance with ID:" + open_[i].record.requestID +
                          " expired without being closed");
      removeLocked(i);
    } else {
      ++i;
    }
  }
}

void KXNetworkPerformance::updateIdGenerator(std::weak_ptr<KXMetricsIDGeneratorProtocol> generator) {
  std::lock_guard lock(mutex_);
  // Only later opens use the new generator; records already open keep the event ID they were
  // given.
  idGenerator_ = std::move(generator);
}

std::size_t KXNetworkPerformance::openRecordCount() {
  std::lock_guard lock(mutex_);
  return openCount_;
}
