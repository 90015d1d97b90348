#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "metrics/KXMetricsProtocols.h"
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
// expire after `kOpenRecordLifetimeMilliseconds`. The open records are guarded by a lock.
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
  void close(const std::string& requestID, std::optional<long> statusCode, std::optional<long long> responseLength,
             const std::optional<std::string>& errorMessage);
  void updateIdGenerator(std::weak_ptr<KXMetricsIDGeneratorProtocol> generator);
  std::size_t openRecordCount();

 private:
  void observe();
  void onRequestSent(const foundation::Notification& notification);
  void onRequestReceived(const foundation::Notification& notification);
  void expireOpenRecordsLocked(double now);

  // What is known of a request when it is sent; its record's JSON is made only once it is
  // closed, on the writer's queue.
  struct OpenRecord {
    KXNetworkRequestInfo request;
    std::string eventName;
    std::optional<std::string> eventID;
    foundation::Date sentAt;
    double requestTimestamp = 0;
  };

  std::weak_ptr<KXCommonParametersProtocol> delegate_;
  std::weak_ptr<KXFileManagerProtocol> fileManager_;
  std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator_;
  std::weak_ptr<KXEventNamePrefixProtocol> eventNamePrefixDelegate_;
  std::mutex mutex_;
  std::map<std::string, OpenRecord> queue_;
  foundation::ObserverToken sentToken_;
  foundation::ObserverToken receivedToken_;
};
