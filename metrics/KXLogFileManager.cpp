/*
 * Keeps a directory of record files whose names carry the UTC minute they were made in, and bounds
 * how many files and bytes stay there. Listing runs in layers: names that pass isLogFile become
 * paths, then KXLogInfo objects, then a newest-first order, and retention cuts the tail of that
 * order. Creating a file ends with a retention pass, and changing a limit starts one, on the
 * logging queue when the queue delegate is alive. Creation, deletion and the path in use share one
 * recursive mutex, because createNewLogFile calls logsDirectory and deleteOldLogFiles while
 * already holding it.
 */
#include "metrics/KXLogFileManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "metrics/KXFileProtection.h"
#include "metrics/KXMetricsDebug.h"
#include "metrics/KXTrackingFileUploader.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/Uuid.h"

namespace {

// The UTC minute and the attempt number of a record file's name, for ordering files whose
// creation times tie.
std::pair<std::string, unsigned long> nameOrder(const std::string& fileName, const std::string& appName) {
  // Too short to hold the application name and ".log": the whole name serves as the key, and the
  // subtraction below cannot wrap around.
  if (fileName.size() < appName.size() + 4) return {fileName, 1};
  const std::string middle = fileName.substr(appName.size(), fileName.size() - appName.size() - 4);
  // The middle begins with a blank, so " 2024-05-01 10-30 2" gives the minute from offset 1 for 16
  // characters, and the attempt number from offset 18, past the second blank. A middle of 17
  // characters has no number and counts as attempt 1.
  const std::string minute = middle.size() >= 17 ? middle.substr(1, 16) : middle;
  unsigned long attempt = 1;
  if (middle.size() > 18) {
    try {
      // Compared as a number, so attempt 10 ranks above attempt 9, which text order would reverse.
      // isLogFile does not check that the fourth part is a number, so stoul can throw here; the
      // catch keeps that from escaping out of the sort.
      attempt = std::stoul(middle.substr(18));
    } catch (...) {
      attempt = 1;
    }
  }
  return {minute, attempt};
}

}  // namespace

std::shared_ptr<KXLogFileManager> KXLogFileManager::initWithLogsDirectory(
    const std::optional<std::string>& logsDirectory, std::weak_ptr<KXLogFileManagerLogFilesDelegate> fileManagerDelegate,
    std::weak_ptr<KXLoggingQueueProtocol> queueDelegate) {
  return initWithLogsDirectory(logsDirectory, std::nullopt, std::move(fileManagerDelegate), std::move(queueDelegate));
}

// An unknown protection level is dropped without an error, which leaves the choice to
// protectionLevelForNewFile.
std::shared_ptr<KXLogFileManager> KXLogFileManager::initWithLogsDirectory(
    const std::optional<std::string>& logsDirectory, const std::optional<std::string>& defaultFileProtectionLevel,
    std::weak_ptr<KXLogFileManagerLogFilesDelegate> fileManagerDelegate,
    std::weak_ptr<KXLoggingQueueProtocol> queueDelegate) {
  std::optional<std::string> level;
  if (defaultFileProtectionLevel && KXFileProtection::isLevel(*defaultFileProtectionLevel)) {
    level = defaultFileProtectionLevel;
  }
  auto manager = std::make_shared<KXLogFileManager>(logsDirectory.value_or(defaultLogsDirectory()), level,
                                                    std::move(fileManagerDelegate), std::move(queueDelegate));
  // With debugging on, this listing already creates the directory; otherwise that waits for the
  // first call that needs it.
  if (KXMetricsDebug::isEnabled()) {
    KXMetricsDebug::log("KXSpoorix -> logsDirectory: " + manager->logsDirectory());
    std::string names;
    for (const auto& name : manager->sortedLogFileNames()) names += (names.empty() ? "" : ", ") + name;
    KXMetricsDebug::log("KXSpoorix -> sortedLogFileNames: [" + names + "]");
  }
  return manager;
}

KXLogFileManager::KXLogFileManager(std::string logsDirectory, std::optional<std::string> defaultFileProtectionLevel,
                                   std::weak_ptr<KXLogFileManagerLogFilesDelegate> fileManagerDelegate,
                                   std::weak_ptr<KXLoggingQueueProtocol> queueDelegate)
    : logsDirectory_(std::move(logsDirectory)),
      defaultFileProtectionLevel_(std::move(defaultFileProtectionLevel)),
      fileManagerLogDelegate_(std::move(fileManagerDelegate)),
      queueDelegate_(std::move(queueDelegate)) {}

std::string KXLogFileManager::defaultLogsDirectory() {
  return (foundation::Files::cachesDirectory() / "Logs").string();
}

// The first call goes through createDirectory even if the directory exists; later calls do so
// again when it has vanished, so a directory deleted during the run comes back. The path is
// returned even when creation fails: callers then meet the failure in their own file operation,
// and the next call tries again.
std::string KXLogFileManager::logsDirectory() {
  std::lock_guard lock(mutex_);
  if (!directoryCreated_ || !foundation::Files::exists(logsDirectory_)) {
    auto created = foundation::Files::createDirectory(logsDirectory_, 0700);
    if (!created.ok()) {
      KXMetricsDebug::log("KXSpoorix -> Error creating logsDirectory: " + created.error().message);
    } else {
      directoryCreated_ = true;
    }
  }
  return logsDirectory_;
}

// Fixed at first use, since names are both built and recognised by this prefix: a value that
// changed during the run would make isLogFile reject the files made before.
std::string KXLogFileManager::applicationName() {
  static const std::string name = [] {
    std::string identifier = foundation::Bundle::main().bundleIdentifier();
    return identifier;
  }();
  return name;
}

std::string KXLogFileManager::logFileMinute(foundation::Date date) {
  // Floor rather than truncation, so that a time before 1970 falls in its own minute: -0.5 becomes
  // -1, which is 1969-12-31 23-59, where truncation would give 1970-01-01 00-00.
  const auto seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
  std::tm utc{};
  if (!::gmtime_r(&seconds, &utc)) return {};
  // Room for any int the fields may hold, so no minute's name is ever cut.
  char text[64];
  // The fields are zero-padded and run from year to minute, so for four-digit years text order is
  // time order; nameOrder and the pruning of attemptsMade_ depend on that.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min);
  return text;
}

std::optional<foundation::Date> KXLogFileManager::dateOfLogFileMinute(std::string_view text) {
  // yyyy-MM-dd HH-mm: digits and the separators at their places, nothing more.
  static constexpr std::string_view kShape = "dddd-dd-dd dd-dd";
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A 'd' in the shape asks for a digit at that place; any other character must match exactly.
    // After this loop the number lambda can subtract '0' without checks of its own.
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto number = [text](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  return foundation::Date::utc(number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2));
}

// Gives the plain name without looking at the directory, so it may already be taken;
// createNewLogFile builds its names itself to add attempt numbers.
std::string KXLogFileManager::newLogFileName() {
  return applicationName() + " " + logFileMinute(foundation::Date::now()) + ".log";
}

// Decides what the listings show and therefore what retention may delete: a file that fails here
// is neither counted nor removed.
bool KXLogFileManager::isLogFile(const std::string& fileName) {
  const std::string appName = applicationName();
  static constexpr std::string_view kExtension = ".log";
  if (fileName.size() < appName.size() + kExtension.size()) return false;
  if (fileName.compare(0, appName.size(), appName) != 0) return false;
  if (fileName.compare(fileName.size() - kExtension.size(), kExtension.size(), kExtension) != 0) return false;
  const std::string middle = fileName.substr(appName.size(), fileName.size() - appName.size() - kExtension.size());
  // 17 is the blank plus the 16 characters of the minute.
  if (middle.size() < 17) return false;
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Splits at each blank, keeping empty parts. " 2024-05-01 10-30" gives "", "2024-05-01" and
  // "10-30", three parts; a trailing " 2" makes a fourth. The prefix was cut off first, so blanks
  // in the application name do not shift the parts.
  while (true) {
    const std::size_t blank = middle.find(' ', start);
    parts.push_back(middle.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  if (parts.size() != 3 && parts.size() != 4) return false;
  return dateOfLogFileMinute(parts[1] + " " + parts[2]).has_value();
}

std::vector<std::string> KXLogFileManager::unsortedLogFileNames() {
  std::vector<std::string> names;
  auto contents = foundation::Files::contentsOfDirectory(logsDirectory());
  // A directory that cannot be read looks like an empty one, so retention then deletes nothing.
  if (!contents.ok()) return names;
  for (const auto& name : contents.value()) {
    if (isLogFile(name)) names.push_back(name);
  }
  return names;
}

std::vector<std::string> KXLogFileManager::unsortedLogFilePaths() {
  std::vector<std::string> paths;
  const std::filesystem::path directory = logsDirectory();
  for (const auto& name : unsortedLogFileNames()) paths.push_back((directory / name).string());
  return paths;
}

// The infos are made anew on each call, so their cached attributes are no older than the listing.
std::vector<std::shared_ptr<KXLogInfo>> KXLogFileManager::unsortedLogFileInfos() {
  std::vector<std::shared_ptr<KXLogInfo>> infos;
  for (const auto& path : unsortedLogFilePaths()) infos.push_back(KXLogInfo::logFileWithPath(path));
  return infos;
}

std::vector<std::shared_ptr<KXLogInfo>> KXLogFileManager::sortedLogFileInfos() {
  auto infos = unsortedLogFileInfos();
  // Creation times can tie within the clock's resolution; the name (UTC minute and attempt
  // number) breaks the tie so that the order stays total.
  std::stable_sort(infos.begin(), infos.end(), [](const std::shared_ptr<KXLogInfo>& a, const std::shared_ptr<KXLogInfo>& b) {
    // Asked in both directions, because one false answer may mean older or tied; the name decides
    // only when neither file is newer.
    if (KXLogInfo::reverseCompareByCreationDate(*a, *b)) return true;
    if (KXLogInfo::reverseCompareByCreationDate(*b, *a)) return false;
    const std::string appName = applicationName();
    return nameOrder(a->fileName(), appName) > nameOrder(b->fileName(), appName);
  });
  return infos;
}

std::vector<std::string> KXLogFileManager::sortedLogFilePaths() {
  std::vector<std::string> paths;
  for (const auto& info : sortedLogFileInfos()) paths.push_back(info->filePath());
  return paths;
}

std::vector<std::string> KXLogFileManager::sortedLogFileNames() {
  std::vector<std::string> names;
  for (const auto& info : sortedLogFileInfos()) names.push_back(info->fileName());
  return names;
}

// An app with background modes may run before the device is next unlocked, hence the level that
// needs just the first unlock. Here the level is only recorded as a mark on the file.
std::string KXLogFileManager::protectionLevelForNewFile() const {
  if (defaultFileProtectionLevel_) return *defaultFileProtectionLevel_;
  return foundation::Bundle::main().hasBackgroundModes() ? KXFileProtection::kCompleteUntilFirstUserAuthentication
                                                         : KXFileProtection::kCompleteUnlessOpen;
}

// The lock is held from choosing the name to the end of retention, so two threads cannot pick the
// same attempt number. Nothing is returned when the file cannot be created; a mark that cannot be
// set does not stop the path from being returned.
std::optional<std::string> KXLogFileManager::createNewLogFile() {
  std::lock_guard lock(mutex_);
  const std::filesystem::path directory = logsDirectory();
  const std::string minute = logFileMinute(foundation::Date::now());
  const std::string stem = applicationName() + " " + minute;
  // Past every attempt this run made in the minute, even one whose file is gone: a name made
  // again would be taken for the earlier file (the uploader's file in flight) and sort before it.
  const auto made = attemptsMade_.find(minute);
  // The map knows this run only; the loop below also steps past files left on disk by an earlier
  // one. With "10-30.log" and "10-30 2.log" present and no entry for the minute, attempts 1 and 2
  // are taken and 3 is used.
  unsigned long attempt = made == attemptsMade_.end() ? 1 : made->second + 1;
  auto nameOf = [&stem](unsigned long n) { return n == 1 ? stem + ".log" : stem + " " + std::to_string(n) + ".log"; };
  std::string fileName = nameOf(attempt);
  while (foundation::Files::exists(directory / fileName)) fileName = nameOf(++attempt);
  const std::filesystem::path path = directory / fileName;
  auto created = foundation::Files::createFile(path, {}, 0600);
  if (!created.ok()) {
    KXMetricsDebug::log("KXSpoorix -> Error creating log file: " + created.error().message);
    return std::nullopt;
  }
  // Recorded only after the file exists, so a failed creation uses up no number.
  attemptsMade_[minute] = attempt;
  // The map is ordered by the minute's text, so its first entry is the earliest minute.
  if (attemptsMade_.size() > kRememberedMinutes) attemptsMade_.erase(attemptsMade_.begin());
  KXLogInfo(path.string()).addExtendedAttributeWithName(
      KXFileProtection::attributeNameForLevel(protectionLevelForNewFile()));
  // The identifier the file is uploaded under, whenever that happens.
  (void)foundation::Files::setExtendedAttributeValue(path, KXTrackingFileUploader::kUploadIDAttribute,
                                                     foundation::Uuid::random().lowercaseString());
  KXMetricsDebug::log("KXSpoorix -> Created new log file: " + fileName);
  // The new file is empty and normally sorts first, so it adds nothing to the quota sum and lies
  // within any count limit of one or more.
  deleteOldLogFiles();
  return path.string();
}

// Finds one cut in the newest-first list and deletes from there to the end. A limit of 0 means no
// limit.
void KXLogFileManager::deleteOldLogFiles() {
  std::lock_guard lock(mutex_);
  auto infos = sortedLogFileInfos();
  if (infos.empty()) return;
  const std::uint32_t maxCount = maximumNumberOfLogFiles();
  const std::uint64_t quota = logFilesDiskQuota();
  std::size_t firstToDelete = infos.size();
  if (quota > 0) {
    std::uint64_t used = 0;
    for (std::size_t i = 0; i < infos.size(); ++i) {
      used += infos[i]->fileSize();
      // The file that crosses the quota goes, and so does everything older, however small. With a
      // 20 MB quota and files of 10, 8, 5 and 1 MB the sums are 10, 18 and 23, so the cut is at
      // index 2 and the last two are deleted.
      if (used > quota) {
        firstToDelete = i;
        break;
      }
    }
  }
  if (maxCount > 0) firstToDelete = std::min<std::size_t>(firstToDelete, maxCount);
  // The cut can be 0 only when the newest file alone exceeds the quota. It is spared while
  // unarchived, as it may still be written to; an archived one is deleted.
  if (firstToDelete == 0 && !infos[0]->isArchived()) firstToDelete = 1;
  for (std::size_t i = firstToDelete; i < infos.size(); ++i) {
    // Compared as path text, so setFileInUse must be given the path in the form the listing
    // builds. The skipped file still counted towards both limits.
    if (fileInUse_ && *fileInUse_ == infos[i]->filePath()) continue;
    KXMetricsDebug::log("KXSpoorix -> Deleting file: " + infos[i]->fileName());
    (void)foundation::Files::remove(infos[i]->filePath());
  }
}

// The delegate is held weakly; once it is gone the event is dropped.
void KXLogFileManager::didArchiveLogFile(const std::string& logFilePath) {
  if (auto delegate = fileManagerLogDelegate_.lock()) delegate->didArchiveLogFile(logFilePath);
}

void KXLogFileManager::didRollAndArchiveLogFile(const std::string& logFilePath) {
  if (auto delegate = fileManagerLogDelegate_.lock()) delegate->didRollAndArchiveLogFile(logFilePath);
}

void KXLogFileManager::setMaximumNumberOfLogFiles(std::uint32_t count) {
  // The exchange returns the value it replaced in one step, so setting the same limit again starts
  // no retention pass.
  const std::uint32_t old = maximumNumberOfLogFiles_.exchange(count);
  if (old != count) {
    KXMetricsDebug::log("KXSpoorix -> maximumNumberOfLogFiles: " + std::to_string(old) + " -> " +
                        std::to_string(count));
    limitsDidChange();
  }
}

void KXLogFileManager::setLogFilesDiskQuota(std::uint64_t bytes) {
  const std::uint64_t old = logFilesDiskQuota_.exchange(bytes);
  if (old != bytes) {
    KXMetricsDebug::log("KXSpoorix -> logFilesDiskQuota: " + std::to_string(old) + " -> " + std::to_string(bytes));
    limitsDidChange();
  }
}

// Without a queue delegate retention runs at once on the calling thread. The queued block holds
// the manager weakly, so a pending pass does not keep it alive and does nothing once it is gone.
void KXLogFileManager::limitsDidChange() {
  auto queues = queueDelegate_.lock();
  if (!queues) {
    deleteOldLogFiles();
    return;
  }
  std::weak_ptr<KXLogFileManager> weakSelf = weak_from_this();
  queues->loggingGlobalQueue()->async([weakSelf] {
    if (auto self = weakSelf.lock()) self->deleteOldLogFiles();
  });
}

std::size_t KXLogFileManager::removeOrphanedMarks() {
  std::lock_guard lock(mutex_);
  const std::size_t removed = foundation::Files::removeOrphanedMarks(logsDirectory());
  if (removed > 0) KXMetricsDebug::log("KXSpoorix -> Removed " + std::to_string(removed) + " orphaned file marks");
  return removed;
}

// Takes the same lock as retention, so it waits for a pass under way and the next pass sees the
// new path. Passing nothing lifts the protection.
void KXLogFileManager::setFileInUse(const std::optional<std::string>& path) {
  std::lock_guard lock(mutex_);
  fileInUse_ = path;
}
