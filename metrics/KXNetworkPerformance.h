#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metrics/KXMetricsProtocols.h"
#include "metrics/KXNetworkRecord.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NotificationCenter.h"

// What a network record needs of a request: its URL and its HTTP method.
struct KXNetworkRequestInfo {
  std::string url;
  std::string method = "GET";
};

// The network-performance producer: a record is opened when a REST request is sent and written,
// with its duration, status and response length, when the request ends ("network-mobile").
// Records are keyed by the request identifier captured when the request was sent, so a request
// that failed without any response is closed (and written) as well. Records that are never closed
// expire after `kOpenRecordLifetimeMilliseconds`. The open records are guarded by a lock; they
// live in slots that keep their memory, so that a request costs no allocation here once the
// slots have grown.
class KXNetworkPerformance : public std::enable_shared_from_this<KXNetworkPerformance> {
 public:
  static constexpr const char* kRequestSentNotification = "iosKolvaneNetwork.notificationKey.apiRequestSent";
  static constexpr const char* kRequestReceivedNotification = "iosKolvaneNetwork.notificationKey.apiRequestReceived";
  static constexpr double kOpenRecordLifetimeMilliseconds = 10 * 60 * 1000.0;

  static std::shared_ptr<KXNetworkPerformance> initWithFileManager(
      std::weak_ptr<KXFileManagerProtocol> fileManager, std::weak_ptr<KXCommonParametersProtocol> commonParametersDelegate,
      std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator,
      std::weak_ptr<KXEventNamePrefixProtocol> eventNamePrefixProtocol);
  // Nothing (with a debug warning) before the library has been initialised.
  static std::shared_ptr<KXNetworkPerformance> sharedInstance();
  static void clearSharedInstance();

  // Opens the record of a request about to be sent; an open record of the same id is replaced.
  static void openNetworkPerformaceLog(const KXNetworkRequestInfo& request, const std::string& requestID);
  static void openNetworkPerformaceLog(std::string_view url, std::string_view method, std::string_view requestID);
  // Closes and writes the record; an id that is not open writes nothing.
  static void closeNetworkPerformanceLogWithRequestID(const std::optional<std::string>& requestID,
                                                      std::optional<long> statusCode,
                                                      std::optional<long long> responseLength,
                                                      const std::optional<std::string>& errorMessage);

  // The monotonic millisecond clock of the durations (tests give their own).
  static double milliseconds();
  static void setMillisecondClock(std::function<double()> clock);

  KXNetworkPerformance(std::weak_ptr<KXFileManagerProtocol> fileManager,
                       std::weak_ptr<KXCommonParametersProtocol> delegate,
                       std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator,
                       std::weak_ptr<KXEventNamePrefixProtocol> eventNamePrefixDelegate);
  ~KXNetworkPerformance();
  KXNetworkPerformance(const KXNetworkPerformance&) = delete;
  KXNetworkPerformance& operator=(const KXNetworkPerformance&) = delete;

  void open(const KXNetworkRequestInfo& request, const std::string& requestID);
  void open(std::string_view url, std::string_view method, std::string_view requestID);
  void close(const std::string& requestID, std::optional<long> statusCode, std::optional<long long> responseLength,
             const std::optional<std::string>& errorMessage);
  void updateIdGenerator(std::weak_ptr<KXMetricsIDGeneratorProtocol> generator);
  std::size_t openRecordCount();

 private:
  void observe();
  void onRequestSent(const foundation::Notification& notification);
  void onRequestReceived(const foundation::Notification& notification);
  void expireOpenRecordsLocked(double now);

  // What is known of a request when it is sent (its record's fields of that moment); the record
  // itself is made only once it is closed, on the writer's queue.
  struct OpenRecord {
    KXNetworkRecord record;
    double requestTimestamp = 0;
  };
  // The slot of an open record, or the count of open records when there is none.
  std::size_t findLocked(std::string_view requestID) const;
  // Frees slot `at` (its memory stays for a later record).
  void removeLocked(std::size_t at);
  // The event name for the prefix (kept while the prefix stays the same).
  const std::string& eventNameLocked(const std::optional<std::string>& prefix);

  std::weak_ptr<KXCommonParametersProtocol> delegate_;
  std::weak_ptr<KXFileManagerProtocol> fileManager_;
  std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator_;
  std::weak_ptr<KXEventNamePrefixProtocol> eventNamePrefixDelegate_;
  std::mutex mutex_;
  // The first `openCount_` slots are the open records, in no particular order.
  std::vector<OpenRecord> open_;
  std::size_t openCount_ = 0;
  std::optional<std::string> eventNamePrefix_;
  std::string eventName_;
  bool eventNameKnown_ = false;
  foundation::ObserverToken sentToken_;
  foundation::ObserverToken receivedToken_;
};
