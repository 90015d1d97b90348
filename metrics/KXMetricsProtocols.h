#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "metrics/KXNetworkRecord.h"
#include "platform/foundation/Json.h"

namespace foundation {
class SerialQueue;
}

// Source of every identifier in the records.
class KXMetricsIDGeneratorProtocol {
 public:
  virtual ~KXMetricsIDGeneratorProtocol() = default;
  virtual std::string eventID() = 0;
  virtual std::string trackingInitPageIdWithPageType(const std::string& pageType) = 0;
  virtual std::string trackingInitPageId() = 0;
  virtual std::string sessionID() = 0;
  virtual std::string randomID() = 0;
  virtual std::string deviceID() = 0;
};

// Supplies the event-name prefix of every record.
class KXEventNamePrefixProtocol {
 public:
  virtual ~KXEventNamePrefixProtocol() = default;
  virtual std::optional<std::string> eventNamePrefix() const = 0;
};

// Supplies the library version ("suiteVersion" of page records).
class KXMetricsLibraryVersionProtocol {
 public:
  virtual ~KXMetricsLibraryVersionProtocol() = default;
  virtual std::string libraryVersion() const = 0;
};

// Takes finished records (plain maps) and writes them to the record files.
class KXFileManagerProtocol {
 public:
  virtual ~KXFileManagerProtocol() = default;
  virtual void trackMetricsRecord(std::optional<foundation::Json> record) = 0;
  virtual void trackLog(std::optional<foundation::Json> record) = 0;
  virtual void trackError(std::optional<foundation::Json> record) = 0;

  // Makes a log record's JSON.
  using RecordMaker = std::function<std::optional<foundation::Json>()>;
  // A log record handed over now and made later, where the writer takes it (off the caller's
  // thread), in its place among the others. By default it is made at once.
  virtual void trackLogMadeLater(RecordMaker make) {
    if (make) trackLog(make());
  }
  // A network record handed over as its fields (copied; the caller keeps its own), to be made
  // where the writer takes it, in its place among the others. By default it goes on as a record
  // made later.
  virtual void trackNetworkRecord(const KXNetworkRecord& record) {
    trackLogMadeLater([record]() -> std::optional<foundation::Json> { return record.json(); });
  }
};

// The current user, session and page objects, stamped on network and log records.
class KXCommonParametersProtocol {
 public:
  virtual ~KXCommonParametersProtocol() = default;
  virtual std::optional<foundation::Json> userObject() = 0;
  virtual std::optional<foundation::Json> sessionObject() = 0;
  // Nothing before the first page view.
  virtual std::optional<foundation::Json> pageObject() = 0;

  // The same objects, shared and never changed afterwards: a record keeps them without a copy.
  // Providers that keep them between changes override these.
  virtual std::shared_ptr<const foundation::Json> sharedUserObject() { return sharedCopy(userObject()); }
  virtual std::shared_ptr<const foundation::Json> sharedSessionObject() { return sharedCopy(sessionObject()); }
  virtual std::shared_ptr<const foundation::Json> sharedPageObject() { return sharedCopy(pageObject()); }

 protected:
  static std::shared_ptr<const foundation::Json> sharedCopy(std::optional<foundation::Json> object) {
    if (!object) return nullptr;
    return std::make_shared<const foundation::Json>(std::move(*object));
  }
};

// The two serial queues of the record writer.
class KXLoggingQueueProtocol {
 public:
  virtual ~KXLoggingQueueProtocol() = default;
  virtual std::shared_ptr<foundation::SerialQueue> loggingGlobalQueue() = 0;
  virtual std::shared_ptr<foundation::SerialQueue> loggerQueue() = 0;
};

// Told about every record file that has been archived.
class KXLogFileManagerLogFilesDelegate {
 public:
  virtual ~KXLogFileManagerLogFilesDelegate() = default;
  virtual void didArchiveLogFile(const std::string& logFilePath) = 0;
  virtual void didRollAndArchiveLogFile(const std::string& logFilePath) = 0;
};
