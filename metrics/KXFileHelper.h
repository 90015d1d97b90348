#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "metrics/KXLogFileManager.h"
#include "metrics/KXLogInfo.h"
#include "metrics/KXMetricsProtocols.h"

namespace foundation {
class FileWatcher;
}

// The record writer: appends each record as one line of compact JSON (ending in a newline) to the
// current record file and rolls
// the file (closes it, marks it archived, reports it) at the size limit, when it is found stale at
// pick time, on request and when the file is moved or deleted from outside.
//
// The current file (its handle, its description and its watcher) is guarded by one lock, so that
// writes from any thread and rolls on the writer queue never interleave: no write lands in a file
// that is being rolled.
//
// A record is written whole or not at all: a write that fails part-way is cut back to the end of
// the last whole record. A file this writer rolled or archived is never taken again as the
// current one; when the current file cannot be opened, the record goes to a new file.
class KXFileHelper : public std::enable_shared_from_this<KXFileHelper> {
 public:
  static constexpr std::uint64_t kDefaultMaximumFileSize = 921600;
  static constexpr double kDefaultRollingFrequency = 86400;

  static std::shared_ptr<KXFileHelper> initWithLogFileManager(std::shared_ptr<KXLogFileManager> logFileManager,
                                                              std::weak_ptr<KXLoggingQueueProtocol> queueDelegate);
  KXFileHelper(std::shared_ptr<KXLogFileManager> logFileManager, std::weak_ptr<KXLoggingQueueProtocol> queueDelegate);
  ~KXFileHelper();
  KXFileHelper(const KXFileHelper&) = delete;
  KXFileHelper& operator=(const KXFileHelper&) = delete;

  // Writes one record on the calling thread; nothing for no record.
  void logMessage(const std::optional<foundation::Json>& record);
  void logMessage(const foundation::Json& record);
  // Writes records already serialised, each a line of its own ending in a newline, exactly as
  // writing them one by one would (rolls included), with as few writes as that allows.
  // `ends[i]` is the offset in `bytes` just past record i.
  void logSerialisedRecords(std::string_view bytes, const std::vector<std::size_t>& ends);
  // Rolls on the writer queue, then runs `completion` (if any) on the main queue.
  void rollLogFileWithCompletionBlock(std::function<void()> completion);

  void rollLogFileNow();
  void maybeRollLogFileDueToSize();
  // The file being written, picking or creating one when there is none.
  std::shared_ptr<KXLogInfo> currentLogFileInfo();
  // Whether a record file is open for writing.
  bool hasOpenLogFile();

  std::uint64_t maximumFileSize() const { return maximumFileSize_.load(); }
  void setMaximumFileSize(std::uint64_t bytes);
  double rollingFrequency() const { return rollingFrequency_.load(); }
  void setRollingFrequency(double seconds);
  bool doNotReuseLogFiles() const { return doNotReuseLogFiles_.load(); }
  void setDoNotReuseLogFiles(bool value) { doNotReuseLogFiles_.store(value); }
  bool isOnInternalLoggerQueue();

  const std::shared_ptr<KXLogFileManager>& logFileManager() const { return logFileManager_; }
  // Records dropped because writing failed, for the life of the process.
  std::uint64_t failureCount() const { return failures_.load(); }

  // Test hook: every following write stops after `bytes` bytes of its record and fails as a full
  // disk would; nothing returns to normal writing.
  void setFailWritesAfterBytesForTesting(std::optional<std::size_t> bytes);

 private:
  std::shared_ptr<KXLogInfo> currentLogFileInfoLocked();
  bool openCurrentLogFileLocked();
  bool openLocked(const std::shared_ptr<KXLogInfo>& info);
  // Whole or not at all; a failure is counted when `countFailures`.
  bool writeRecordLocked(std::string_view bytes, bool countFailures = true);
  void rollLogFileNowLocked();
  void maybeRollLogFileDueToSizeLocked();
  void closeLocked();
  void countFailure(const std::string& what);

  std::shared_ptr<KXLogFileManager> logFileManager_;
  std::weak_ptr<KXLoggingQueueProtocol> queueDelegate_;
  std::atomic<std::uint64_t> maximumFileSize_{kDefaultMaximumFileSize};
  std::atomic<double> rollingFrequency_{kDefaultRollingFrequency};
  std::atomic<bool> doNotReuseLogFiles_{false};
  std::atomic<std::uint64_t> failures_{0};

  std::mutex mutex_;
  std::shared_ptr<KXLogInfo> currentLogFileInfo_;
  int currentLogFileHandle_ = -1;
  std::uint64_t writePosition_ = 0;
  std::unique_ptr<foundation::FileWatcher> currentLogFileVnode_;
  // Files this writer rolled or archived: never written to again.
  std::set<std::string> retiredPaths_;
  std::optional<std::size_t> failWritesAfterBytes_;
};
