#include "metrics/KXFileHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "metrics/KXFileProtection.h"
#include "metrics/KXMetricsDebug.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileWatcher.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"

namespace {
constexpr std::uint64_t kLoggedFailures = 10;
}  // namespace

std::shared_ptr<KXFileHelper> KXFileHelper::initWithLogFileManager(std::shared_ptr<KXLogFileManager> logFileManager,
                                                                   std::weak_ptr<KXLoggingQueueProtocol> queueDelegate) {
  return std::make_shared<KXFileHelper>(std::move(logFileManager), std::move(queueDelegate));
}

KXFileHelper::KXFileHelper(std::shared_ptr<KXLogFileManager> logFileManager,
                           std::weak_ptr<KXLoggingQueueProtocol> queueDelegate)
    : logFileManager_(std::move(logFileManager)), queueDelegate_(std::move(queueDelegate)) {}

KXFileHelper::~KXFileHelper() {
  std::lock_guard lock(mutex_);
  closeLocked();
}

void KXFileHelper::closeLocked() {
  if (currentLogFileVnode_) {
    currentLogFileVnode_->cancel();
    // Releasing a file watch waits for the kernel to tear it down (milliseconds): done on the
    // logging queue, not while writers wait for the current file.
    if (auto queues = queueDelegate_.lock()) {
      std::shared_ptr<foundation::FileWatcher> released = std::move(currentLogFileVnode_);
      queues->loggingGlobalQueue()->async([released] {});
    }
    currentLogFileVnode_.reset();
  }
  if (currentLogFileHandle_ >= 0) {
    ::close(currentLogFileHandle_);
    currentLogFileHandle_ = -1;
  }
}

void KXFileHelper::countFailure(const std::string& what) {
  const std::uint64_t count = ++failures_;
  if (!KXMetricsDebug::isEnabled() || count > kLoggedFailures) return;
  KXMetricsDebug::log("KXSpoorix -> Error writing record: " + what);
  if (count == kLoggedFailures) {
    KXMetricsDebug::log("KXSpoorix -> Further record write errors will not be logged");
  }
}

void KXFileHelper::logMessage(const std::optional<foundation::Json>& record) {
  if (record) logMessage(*record);
}

void KXFileHelper::logMessage(const foundation::Json& record) {
  std::string bytes = foundation::compactJson(record);
  bytes += '\n';
  std::lock_guard lock(mutex_);
  if (!openCurrentLogFileLocked()) return;
  if (!writeRecordLocked(bytes)) return;
  maybeRollLogFileDueToSizeLocked();
}

void KXFileHelper::logSerialisedRecords(std::string_view bytes, const std::vector<std::size_t>& ends) {
  std::lock_guard lock(mutex_);
  std::size_t first = 0;  // the first record not written yet
  while (first < ends.size()) {
    const std::size_t begin = first == 0 ? 0 : ends[first - 1];
    if (!openCurrentLogFileLocked()) {
      ++first;  // lost, as a single record would be
      continue;
    }
    // Every record up to the one that reaches the size limit goes in one write: the roll comes
    // after that one, as it would one record at a time.
    const std::uint64_t maxSize = maximumFileSize();
    std::size_t last = first;
    if (!failWritesAfterBytes_) {
      while (last + 1 < ends.size() && !(maxSize > 0 && writePosition_ + (ends[last] - begin) >= maxSize)) ++last;
    }
    if (last > first && writeRecordLocked(bytes.substr(begin, ends[last] - begin), false)) {
      maybeRollLogFileDueToSizeLocked();
      first = last + 1;
      continue;
    }
    // One record at a time, each whole or not at all (a failed batch left nothing behind).
    for (std::size_t k = first; k <= last; ++k) {
      const std::size_t start = k == 0 ? 0 : ends[k - 1];
      if (!openCurrentLogFileLocked()) continue;
      if (writeRecordLocked(bytes.substr(start, ends[k] - start))) maybeRollLogFileDueToSizeLocked();
    }
    first = last + 1;
  }
}

bool KXFileHelper::writeRecordLocked(std::string_view bytes, bool countFailures) {
  const std::uint64_t start = writePosition_;
  std::size_t limit = bytes.size();
  if (failWritesAfterBytes_) limit = std::min(limit, *failWritesAfterBytes_);
  std::size_t written = 0;
  int error = 0;
  while (written < bytes.size()) {
    if (written >= limit) {
      error = ENOSPC;
      break;
    }
    const ssize_t n = ::write(currentLogFileHandle_, bytes.data() + written, limit - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (error == 0) {
    writePosition_ += written;
    return true;
  }
  // Whole or absent: cut the file back to the end of the last whole record.
  if (written > 0 && ::ftruncate(currentLogFileHandle_, static_cast<off_t>(start)) != 0) {
    // The cut record stays; ending its line keeps the next record readable.
    const off_t end = ::lseek(currentLogFileHandle_, 0, SEEK_END);
    if (::write(currentLogFileHandle_, "\n", 1) == 1 && end >= 0) {
      writePosition_ = static_cast<std::uint64_t>(end) + 1;
    }
  }
  if (countFailures) countFailure(std::strerror(error));
  return false;
}

void KXFileHelper::setFailWritesAfterBytesForTesting(std::optional<std::size_t> bytes) {
  std::lock_guard lock(mutex_);
  failWritesAfterBytes_ = bytes;
}

bool KXFileHelper::hasOpenLogFile() {
  std::lock_guard lock(mutex_);
  return currentLogFileHandle_ >= 0;
}

std::shared_ptr<KXLogInfo> KXFileHelper::currentLogFileInfo() {
  std::lock_guard lock(mutex_);
  return currentLogFileInfoLocked();
}

std::shared_ptr<KXLogInfo> KXFileHelper::currentLogFileInfoLocked() {
  if (currentLogFileInfo_) return currentLogFileInfo_;
  const bool reuse = !doNotReuseLogFiles();
  auto infos = logFileManager_->sortedLogFileInfos();
  if (!infos.empty()) {
    auto newest = infos.front();
    // A file rolled by this writer may already be uploaded and gone: it is never taken again.
    const bool retired = retiredPaths_.count(newest->filePath()) > 0;
    const bool archived = retired || newest->isArchived();
    bool toArchive = false;
    if (!archived) {
      const std::uint64_t maxSize = maximumFileSize();
      const double frequency = rollingFrequency();
      if (maxSize > 0 && newest->fileSize() >= maxSize) {
        KXMetricsDebug::log("KXSpoorix -> Log file is too big, archiving: " + newest->fileName());
        toArchive = true;
      } else if (frequency > 0 && newest->age() >= frequency) {
        KXMetricsDebug::log("KXSpoorix -> Log file is too old, archiving: " + newest->fileName());
        toArchive = true;
      } else if (reuse && foundation::Bundle::main().hasBackgroundModes()) {
        const auto protection = newest->fileProtection();
        if (!protection || (*protection != KXFileProtection::kCompleteUntilFirstUserAuthentication &&
                            *protection != KXFileProtection::kNone)) {
          KXMetricsDebug::log("KXSpoorix -> Log file has the wrong protection, archiving: " + newest->fileName());
          toArchive = true;
        }
      }
    }
    if (reuse && !archived && !toArchive) {
      KXMetricsDebug::log("KXSpoorix -> Resuming logging with file: " + newest->fileName());
      currentLogFileInfo_ = newest;
    } else if (toArchive) {
      newest->setIsArchived(true);
      retiredPaths_.insert(newest->filePath());
      logFileManager_->didArchiveLogFile(newest->filePath());
    }
  }
  if (!currentLogFileInfo_) {
    if (auto path = logFileManager_->createNewLogFile()) {
      retiredPaths_.erase(*path);  // a freed name taken again is a new file
      currentLogFileInfo_ = KXLogInfo::logFileWithPath(*path);
    }
  }
  return currentLogFileInfo_;
}

bool KXFileHelper::openCurrentLogFileLocked() {
  if (currentLogFileHandle_ >= 0) return true;
  auto info = currentLogFileInfoLocked();
  if (!info) return false;
  if (openLocked(info)) return true;
  // The file went away between the pick and the open (an upload or retention removed it): the
  // record goes to a new file instead of being lost.
  currentLogFileInfo_.reset();
  auto path = logFileManager_->createNewLogFile();
  if (!path) return false;
  retiredPaths_.erase(*path);
  currentLogFileInfo_ = KXLogInfo::logFileWithPath(*path);
  if (openLocked(currentLogFileInfo_)) return true;
  countFailure("cannot open " + currentLogFileInfo_->fileName() + ": " + std::strerror(errno));
  currentLogFileInfo_.reset();
  return false;
}

bool KXFileHelper::openLocked(const std::shared_ptr<KXLogInfo>& info) {
  const std::string path = info->filePath();
  // Without waiting on the open, and a regular file only: a pipe in a log's place would hold the
  // writer queue once its buffer filled.
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    KXMetricsDebug::log("KXSpoorix -> Cannot open " + info->fileName() + ": " + std::strerror(errno));
    return false;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    KXMetricsDebug::log("KXSpoorix -> Not a regular file: " + info->fileName());
    return false;
  }
  // Writes to a regular file do not take O_NONBLOCK's meaning; it is cleared all the same.
  ::fcntl(fd, F_SETFL, O_APPEND);
  off_t end = ::lseek(fd, 0, SEEK_END);
  // A file resumed after a crash may end inside a record: end that line first so the next
  // record starts on a line of its own.
  if (end > 0) {
    char last = '\n';
    if (::pread(fd, &last, 1, end - 1) == 1 && last != '\n' && ::write(fd, "\n", 1) == 1) ++end;
  }
  currentLogFileHandle_ = fd;
  writePosition_ = end < 0 ? 0 : static_cast<std::uint64_t>(end);
  logFileManager_->setFileInUse(path);

  if (auto queues = queueDelegate_.lock()) {
    std::weak_ptr<KXFileHelper> weakSelf = weak_from_this();
    auto watcher = foundation::FileWatcher::watch(path, queues->loggerQueue(), [weakSelf, path] {
      auto self = weakSelf.lock();
      if (!self) return;
      std::lock_guard lock(self->mutex_);
      if (!self->currentLogFileInfo_ || self->currentLogFileInfo_->filePath() != path) return;
      KXMetricsDebug::log("KXSpoorix -> Current logfile was moved. Rolling it and creating a new one");
      self->rollLogFileNowLocked();
    });
    if (watcher.ok()) currentLogFileVnode_ = std::move(watcher.value());
  }
  return true;
}

void KXFileHelper::maybeRollLogFileDueToSize() {
  std::lock_guard lock(mutex_);
  maybeRollLogFileDueToSizeLocked();
}

void KXFileHelper::maybeRollLogFileDueToSizeLocked() {
  const std::uint64_t maxSize = maximumFileSize();
  if (maxSize == 0 || currentLogFileHandle_ < 0 || writePosition_ < maxSize) return;
  KXMetricsDebug::log("KXSpoorix -> Rolling log file due to size: " + std::to_string(writePosition_));
  rollLogFileNowLocked();
}

void KXFileHelper::rollLogFileNow() {
  std::lock_guard lock(mutex_);
  rollLogFileNowLocked();
}

void KXFileHelper::rollLogFileNowLocked() {
  KXMetricsDebug::log("KXSpoorix -> rollLogFileNow");
  if (currentLogFileHandle_ < 0) return;
  closeLocked();
  auto info = std::move(currentLogFileInfo_);
  currentLogFileInfo_.reset();
  logFileManager_->setFileInUse(std::nullopt);
  if (!info) return;
  retiredPaths_.insert(info->filePath());
  info->setIsArchived(true);
  logFileManager_->didRollAndArchiveLogFile(info->filePath());
}

void KXFileHelper::rollLogFileWithCompletionBlock(std::function<void()> completion) {
  std::weak_ptr<KXFileHelper> weakSelf = weak_from_this();
  auto work = [weakSelf, completion = std::move(completion)] {
    if (auto self = weakSelf.lock()) self->rollLogFileNow();
    if (completion) foundation::RunLoop::main().post(completion);
  };
  if (isOnInternalLoggerQueue()) {
    work();
    return;
  }
  auto queues = queueDelegate_.lock();
  if (!queues) {
    work();
    return;
  }
  auto loggerQueue = queues->loggerQueue();
  queues->loggingGlobalQueue()->async([loggerQueue, work = std::move(work)]() mutable {
    loggerQueue->async(std::move(work));
  });
}

bool KXFileHelper::isOnInternalLoggerQueue() {
  auto queues = queueDelegate_.lock();
  return queues && queues->loggerQueue()->isCurrent();
}

void KXFileHelper::setMaximumFileSize(std::uint64_t bytes) {
  maximumFileSize_.store(bytes);
  KXMetricsDebug::log("KXSpoorix -> maximumFileSize: " + std::to_string(bytes));
  maybeRollLogFileDueToSize();
}

void KXFileHelper::setRollingFrequency(double seconds) {
  rollingFrequency_.store(seconds);
  KXMetricsDebug::log("KXSpoorix -> rollingFrequency: " + std::to_string(seconds));
  std::lock_guard lock(mutex_);
  if (seconds > 0 && currentLogFileHandle_ >= 0 && currentLogFileInfo_ && currentLogFileInfo_->age() >= seconds) {
    rollLogFileNowLocked();
  }
}
