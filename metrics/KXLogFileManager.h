#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metrics/KXLogInfo.h"
#include "metrics/KXMetricsProtocols.h"

// Owns the record directory: names and creates record files, lists them, and keeps at most
// `maximumNumberOfLogFiles` files and `logFilesDiskQuota` bytes.
class KXLogFileManager : public std::enable_shared_from_this<KXLogFileManager> {
 public:
  static constexpr std::uint32_t kDefaultMaximumNumberOfLogFiles = 5;
  static constexpr std::uint64_t kDefaultLogFilesDiskQuota = 20 * 1024 * 1024;

  // `logsDirectory` nothing: the caches directory plus "Logs".
  static std::shared_ptr<KXLogFileManager> initWithLogsDirectory(
      const std::optional<std::string>& logsDirectory,
      std::weak_ptr<KXLogFileManagerLogFilesDelegate> fileManagerDelegate,
      std::weak_ptr<KXLoggingQueueProtocol> queueDelegate);
  // The protection level is kept only when it is one of the four known levels.
  static std::shared_ptr<KXLogFileManager> initWithLogsDirectory(
      const std::optional<std::string>& logsDirectory, const std::optional<std::string>& defaultFileProtectionLevel,
      std::weak_ptr<KXLogFileManagerLogFilesDelegate> fileManagerDelegate,
      std::weak_ptr<KXLoggingQueueProtocol> queueDelegate);

  KXLogFileManager(std::string logsDirectory, std::optional<std::string> defaultFileProtectionLevel,
                   std::weak_ptr<KXLogFileManagerLogFilesDelegate> fileManagerDelegate,
                   std::weak_ptr<KXLoggingQueueProtocol> queueDelegate);

  // The directory, created (with its parents) when missing.
  std::string logsDirectory();
  static std::string defaultLogsDirectory();

  std::vector<std::string> unsortedLogFilePaths();
  std::vector<std::string> unsortedLogFileNames();
  std::vector<std::shared_ptr<KXLogInfo>> unsortedLogFileInfos();
  // Newest first.
  std::vector<std::string> sortedLogFilePaths();
  std::vector<std::string> sortedLogFileNames();
  std::vector<std::shared_ptr<KXLogInfo>> sortedLogFileInfos();

  // The main bundle's identifier, else the process name; taken once per process.
  static std::string applicationName();
  // "<application name> yyyy-MM-dd HH-mm.log" for the current UTC minute.
  std::string newLogFileName();
  bool isLogFile(const std::string& fileName);
  // The UTC minute of a record file's name, "yyyy-MM-dd HH-mm", and back (nothing for any other
  // text, a date that does not exist included). Written and read without ICU: a date formatter's
  // set-up would cost the writer thread more than the records it writes at launch.
  static std::string logFileMinute(foundation::Date date);
  static std::optional<foundation::Date> dateOfLogFileMinute(std::string_view text);

  // Creates an empty record file with a free name, applies retention, answers the path. No name is
  // made twice in a run: a minute's next file takes the next attempt number (" 2", " 3"...).
  std::optional<std::string> createNewLogFile();
  void deleteOldLogFiles();

  void didArchiveLogFile(const std::string& logFilePath);
  void didRollAndArchiveLogFile(const std::string& logFilePath);

  std::uint32_t maximumNumberOfLogFiles() const { return maximumNumberOfLogFiles_.load(); }
  void setMaximumNumberOfLogFiles(std::uint32_t count);
  std::uint64_t logFilesDiskQuota() const { return logFilesDiskQuota_.load(); }
  void setLogFilesDiskQuota(std::uint64_t bytes);
  const std::optional<std::string>& defaultFileProtectionLevel() const { return defaultFileProtectionLevel_; }

  // Removes the marks left beside files that are gone (where marks are sidecar files).
  std::size_t removeOrphanedMarks();

  // The file the writer has open; retention never deletes it, whatever the dates say.
  void setFileInUse(const std::optional<std::string>& path);

 private:
  void limitsDidChange();
  std::string protectionLevelForNewFile() const;

  std::string logsDirectory_;
  std::optional<std::string> defaultFileProtectionLevel_;
  std::weak_ptr<KXLogFileManagerLogFilesDelegate> fileManagerLogDelegate_;
  std::weak_ptr<KXLoggingQueueProtocol> queueDelegate_;
  std::atomic<std::uint32_t> maximumNumberOfLogFiles_{kDefaultMaximumNumberOfLogFiles};
  std::atomic<std::uint64_t> logFilesDiskQuota_{kDefaultLogFilesDiskQuota};
  // Creating and deleting files.
  std::recursive_mutex mutex_;
  std::optional<std::string> fileInUse_;
  bool directoryCreated_ = false;
  // The last attempt number made per UTC minute in this run (the oldest minutes forgotten first).
  static constexpr std::size_t kRememberedMinutes = 1440;
  std::map<std::string, unsigned long> attemptsMade_;
};
