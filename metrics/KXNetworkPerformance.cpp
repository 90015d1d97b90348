#include "metrics/KXNetworkPerformance.h"

#include <chrono>
#include <climits>
#include <cmath>

#include "metrics/KXMetricsDebug.h"
#include "metrics/KXRecordPrivacy.h"
#include "metrics/KXSpoorixDictionary.h"
#include "metrics/KXSpoorixRecordGeneratorDelegate.h"
#include "metrics/Pod/Categories/NSDate+RFC339Representation.h"
#include "platform/foundation/Url.h"

namespace {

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

double steadyMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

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
  std::function<double()> clock;
  {
    std::lock_guard lock(gClockMutex);
    clock = gClock;
  }
  return clock ? clock() : steadyMilliseconds();
}

void KXNetworkPerformance::setMillisecondClock(std::function<double()> clock) {
  std::lock_guard lock(gClockMutex);
  gClock = std::move(clock);
}

void KXNetworkPerformance::openNetworkPerformaceLog(const KXNetworkRequestInfo& request, const std::string& requestID) {
  if (auto producer = sharedInstance()) producer->open(request, requestID);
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
  std::shared_ptr<KXMetricsIDGeneratorProtocol> ids;
  std::shared_ptr<KXEventNamePrefixProtocol> prefix;
  {
    std::lock_guard lock(mutex_);
    ids = idGenerator_.lock();
    prefix = eventNamePrefixDelegate_.lock();
  }
  // Only what the moment of sending decides is taken here; the rest of the record is made from
  // it on the writer's queue.
  OpenRecord record;
  record.request = request;
  record.eventName = KXEventNameWithPrefix("network-mobile", prefix ? prefix->eventNamePrefix() : std::nullopt);
  if (ids) record.eventID = ids->eventID();
  record.sentAt = foundation::Date::now();
  const double now = milliseconds();
  record.requestTimestamp = now;

  std::lock_guard lock(mutex_);
  expireOpenRecordsLocked(now);
  queue_.insert_or_assign(requestID, std::move(record));
}

namespace {

// The "network-mobile" record of a closed request.
struct ClosedRequest {
  std::string requestID;
  std::int32_t durationMs = 0;
  std::optional<long> statusCode;
  std::optional<long long> responseLength;
  std::optional<std::string> errorMessage;
  // Shared with the provider and with other records: the main thread copies nothing.
  std::shared_ptr<const foundation::Json> session;
  std::shared_ptr<const foundation::Json> page;
  std::shared_ptr<const foundation::Json> user;
};

}  // namespace

void KXNetworkPerformance::close(const std::string& requestID, std::optional<long> statusCode,
                                 std::optional<long long> responseLength, const std::optional<std::string>& errorMessage) {
  const double now = milliseconds();
  OpenRecord open;
  std::shared_ptr<KXCommonParametersProtocol> common;
  std::shared_ptr<KXFileManagerProtocol> files;
  {
    std::lock_guard lock(mutex_);
    expireOpenRecordsLocked(now);
    auto found = queue_.find(requestID);
    if (found == queue_.end()) {
      KXMetricsDebug::log("KXSpoorix -> Network performance with ID:" + requestID +
                          " cannot be closed because it never was opened");
      return;
    }
    open = std::move(found->second);
    queue_.erase(found);
    common = delegate_.lock();
    files = fileManager_.lock();
  }
  if (!files) return;
  ClosedRequest closed;
  closed.requestID = requestID;
  const double elapsed = std::trunc(now - open.requestTimestamp);
  closed.durationMs = static_cast<std::int32_t>(std::max<double>(INT32_MIN, std::min<double>(INT32_MAX, elapsed)));
  closed.statusCode = statusCode;
  closed.responseLength = responseLength;
  closed.errorMessage = errorMessage;
  // The session, page and user as they are when the request ends.
  if (common) {
    closed.session = common->sharedSessionObject();
    closed.page = common->sharedPageObject();
    closed.user = common->sharedUserObject();
  }
  files->trackLogMadeLater([open = std::move(open), closed = std::move(closed)]() mutable -> std::optional<foundation::Json> {
    const auto url = foundation::Url::parse(open.request.url);
    KXSpoorixDictionary made;
    made.setObject(open.eventName, "event_name");
    if (open.eventID) made.setObject(*open.eventID, "event_id");
    made.setObject(NSDateRFC339Representation::RFC3339DateStringFromDate(open.sentAt), "event_client_timestamp");
    if (url) {
      made.setObject(url->scheme(), "protocol");
      made.setObject(url->host(), "hostName");
      if (url->port()) made.setObject(foundation::Json(*url->port()), "port");
      made.setObject(url->path(), "path");
    }
    made.setObject(KXRecordPrivacy::redactedURL(open.request.url), "url");
    made.setObject(foundation::Json(0), "requestLength");
    made.setObject(closed.requestID, "requestId");
    made.setObject(open.request.method, "method");
    foundation::Json record = std::move(made).unmutableCopy();
    record["duration_ms"] = closed.durationMs;
    if (closed.statusCode) record["statusCode"] = *closed.statusCode;
    if (closed.responseLength) record["responseLength"] = *closed.responseLength;
    if (closed.session) record["session"] = *closed.session;
    if (closed.page) record["page"] = *closed.page;
    if (closed.user) record["user"] = *closed.user;
    if (closed.errorMessage) record["error"] = KXRecordPrivacy::redactedText(*closed.errorMessage);
    return record;
  });
}

void KXNetworkPerformance::expireOpenRecordsLocked(double now) {
  for (auto it = queue_.begin(); it != queue_.end();) {
    const double opened = it->second.requestTimestamp;
    if (now - opened > kOpenRecordLifetimeMilliseconds) {
      KXMetricsDebug::log("KXSpoorix -> Network performance with ID:" + it->first + " expired without being closed");
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
}

void KXNetworkPerformance::updateIdGenerator(std::weak_ptr<KXMetricsIDGeneratorProtocol> generator) {
  std::lock_guard lock(mutex_);
  idGenerator_ = std::move(generator);
}

std::size_t KXNetworkPerformance::openRecordCount() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}
