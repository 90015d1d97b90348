#include "metrics/KXTrackingManager.h"

#include <algorithm>
#include <filesystem>

#include "metrics/KXMetricsDebug.h"
#include "metrics/KXMetricsError.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"

namespace {

std::mutex gSharedMutex;

// The default notification centre is made before the slot, so that it is released after the
// object in the slot (which stops observing it) at the end of the process.
std::shared_ptr<KXTrackingManager>& sharedSlot() {
  static foundation::NotificationCenter& centre = foundation::NotificationCenter::defaultCenter();
  (void)centre;
  static std::shared_ptr<KXTrackingManager> slot;
  return slot;
}
// The application's did-enter-background notification (ui::kApplicationDidEnterBackgroundNotification).
std::string gBackgroundNotificationName = "UIApplicationDidEnterBackgroundNotification";

constexpr std::size_t kRetainedBytes = 1 << 20;

constexpr const char* kSeparator = "------------------------------------------------------------";

}  // namespace

std::shared_ptr<KXTrackingManager> KXTrackingManager::create() {
  return create((foundation::Files::cachesDirectory() / kRecordDirectoryName).string());
}

std::shared_ptr<KXTrackingManager> KXTrackingManager::create(const std::string& recordDirectory) {
  auto manager = std::make_shared<KXTrackingManager>();
  manager->build(recordDirectory);
  {
    std::lock_guard lock(gSharedMutex);
    sharedSlot() = manager;
  }
  // Marks whose file went away in an earlier run (where marks are sidecar files).
  auto files = manager->fileManager_;
  manager->loggingQueue_->async([files] { files->removeOrphanedMarks(); });
  // Files archived earlier (in this or an earlier run) whose upload has not succeeded yet, once
  // the launch is over. Nothing is lost meanwhile: a file stays archived until it is sent.
  std::weak_ptr<KXTrackingManager> weak = manager;
  foundation::RunLoop::main().postAfter(kStartUploadDelay, [weak] {
    if (auto self = weak.lock()) self->uploadArchivedFiles();
  });
  return manager;
}

void KXTrackingManager::build(const std::string& recordDirectory) {
  uploader_ = KXTrackingFileUploader::create();
  fileManager_ = KXLogFileManager::initWithLogsDirectory(recordDirectory, weak_from_this(), weak_from_this());
  fileHelper_ = KXFileHelper::initWithLogFileManager(fileManager_, weak_from_this());
  loggingQueue_ = std::make_shared<foundation::SerialQueue>(kLoggingQueueLabel);
  loggerQueue_ = std::make_shared<foundation::SerialQueue>(kLoggerQueueLabel);
  loggingQueue_->async(KXRecordThreadPriority::lowerCurrentThread);
  loggerQueue_->async(KXRecordThreadPriority::lowerCurrentThread);
  pending_->records.reserve(kRecordsPerWake);
  pending_->taken.reserve(kRecordsPerWake);
  std::weak_ptr<KXTrackingManager> weakSelf = weak_from_this();
  backgroundToken_ = foundation::NotificationCenter::defaultCenter().addObserver(
      didEnterBackgroundNotificationName(), [weakSelf](const foundation::Notification&) {
        if (auto self = weakSelf.lock()) self->appWentToBackgroundSoUploadEveryFile();
      });
  // Nothing handed over is lost at the end.
  terminateToken_ = foundation::NotificationCenter::defaultCenter().addObserver(
      kWillTerminateNotificationName, [weakSelf](const foundation::Notification&) {
        if (auto self = weakSelf.lock()) self->waitUntilRecordsWritten();
      });
}

KXTrackingManager::~KXTrackingManager() {
  foundation::NotificationCenter::defaultCenter().removeObserver(backgroundToken_);
  foundation::NotificationCenter::defaultCenter().removeObserver(terminateToken_);
  schedulePendingRecords();
  // Let queued records and rolls finish while the writer still exists.
  if (loggingQueue_) loggingQueue_->waitUntilIdle();
  if (loggerQueue_) loggerQueue_->waitUntilIdle();
}

std::shared_ptr<KXTrackingManager> KXTrackingManager::shared() {
  std::lock_guard lock(gSharedMutex);
  return sharedSlot();
}

void KXTrackingManager::clearShared() {
  std::lock_guard lock(gSharedMutex);
  sharedSlot().reset();
}

std::string KXTrackingManager::didEnterBackgroundNotificationName() {
  std::lock_guard lock(gSharedMutex);
  return gBackgroundNotificationName;
}

void KXTrackingManager::setDidEnterBackgroundNotificationName(std::string name) {
  std::lock_guard lock(gSharedMutex);
  gBackgroundNotificationName = std::move(name);
}

void KXTrackingManager::write(std::optional<foundation::Json> record, RecordMaker make,
                              const KXNetworkRecord* network) {
  if ((!record && !make && !network) || !fileHelper_ || !loggerQueue_) return;
  bool now = false;
  {
    std::lock_guard lock(pending_->mutex);
    if (network) {
      auto& slots = pending_->network;
      if (pending_->networkCount == slots.size()) slots.emplace_back();
      auto& slot = slots[pending_->networkCount++];
      slot.at = pending_->records.size();
      slot.record = *network;
      pending_->records.emplace_back(foundation::Json::value_t::discarded);
    } else if (make) {
      // A place holder keeps the record's turn until the writer makes it.
      pending_->makers.emplace_back(pending_->records.size(), std::move(make));
      pending_->records.emplace_back(foundation::Json::value_t::discarded);
    } else {
      pending_->records.push_back(std::move(*record));
    }
    now = !pending_->scheduled && pending_->records.size() >= kRecordsPerWake;
  }
  if (now) {
    schedulePendingRecords();
    return;
  }
  if (pending_->timerArmed.exchange(true)) return;
  // Disarmed when the delayed hand-over runs (before it takes the records, so that a record
  // arriving meanwhile arms the next one), or when a reset run loop drops it.
  // Made in place: a copy's destructor would disarm while the hand-over is still waiting, so
  // every record would arm one more.
  struct Armed {
    Armed(std::weak_ptr<KXTrackingManager> m, std::shared_ptr<Pending> p) : manager(std::move(m)), pending(std::move(p)) {}
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
    ~Armed() {
      if (!ran) pending->timerArmed = false;
    }
    std::weak_ptr<KXTrackingManager> manager;
    std::shared_ptr<Pending> pending;
    bool ran = false;
  };
  auto armed = std::make_shared<Armed>(weak_from_this(), pending_);
  foundation::RunLoop::main().postAfter(kRecordDelay, [armed] {
    armed->ran = true;
    armed->pending->timerArmed = false;
    if (auto self = armed->manager.lock()) self->schedulePendingRecords();
  });
}

void KXTrackingManager::schedulePendingRecords() {
  if (!fileHelper_ || !loggerQueue_) return;
  {
    std::lock_guard lock(pending_->mutex);
    if (pending_->scheduled || pending_->records.empty()) return;
    pending_->scheduled = true;
  }
  std::weak_ptr<KXFileHelper> weakWriter = fileHelper_;
  auto pending = pending_;
  loggerQueue_->async([weakWriter, pending] {
    std::vector<foundation::Json>& records = pending->taken;
    std::vector<Pending::NetworkSlot>& network = pending->takenNetwork;
    std::vector<std::pair<std::size_t, RecordMaker>> makers;
    std::size_t networkCount = 0;
    {
      std::lock_guard lock(pending->mutex);
      records.swap(pending->records);
      makers.swap(pending->makers);
      network.swap(pending->network);
      networkCount = pending->networkCount;
      pending->networkCount = 0;
      pending->scheduled = false;
    }
    auto writer = weakWriter.lock();
    if (writer) {
      for (auto& [at, make] : makers) {
        if (auto made = make()) records[at] = std::move(*made);
      }
      // Credentials are masked while serialising.
      pending->bytes.clear();
      pending->ends.clear();
      std::size_t nextNetwork = 0;
      for (std::size_t i = 0; i < records.size(); ++i) {
        auto& one = records[i];
        if (one.is_discarded()) {
          if (nextNetwork < networkCount && network[nextNetwork].at == i) {
            pending->serializer->appendNetworkRecord(network[nextNetwork++].record, pending->bytes);
          } else {
            continue;  // a maker that made nothing
          }
        } else {
          pending->serializer->appendReleasing(one, pending->bytes);
        }
        pending->bytes.push_back('\n');
        pending->ends.push_back(pending->bytes.size());
      }
      writer->logSerialisedRecords(pending->bytes, pending->ends);
    }
    // The slots keep their text buffers for later records, not the shared objects.
    for (std::size_t i = 0; i < networkCount; ++i) {
      auto& record = network[i].record;
      record.session.reset();
      record.page.reset();
      record.user.reset();
    }
    records.clear();
    // An exceptional batch does not keep its memory.
    if (pending->bytes.capacity() > kRetainedBytes) std::string().swap(pending->bytes);
  });
}

void KXTrackingManager::waitUntilRecordsWritten() {
  schedulePendingRecords();
  // A roll goes through the logging queue to the writer queue: wait for both, in that order.
  if (loggingQueue_) loggingQueue_->waitUntilIdle();
  if (loggerQueue_) loggerQueue_->waitUntilIdle();
}

void KXTrackingManager::trackMetricsRecord(std::optional<foundation::Json> record) { write(std::move(record)); }

void KXTrackingManager::trackLog(std::optional<foundation::Json> record) { write(std::move(record)); }

void KXTrackingManager::trackLogMadeLater(RecordMaker make) {
  if (make) write(std::nullopt, std::move(make));
}

void KXTrackingManager::trackNetworkRecord(const KXNetworkRecord& record) { write(std::nullopt, nullptr, &record); }

void KXTrackingManager::trackError(std::optional<foundation::Json> record) { write(std::move(record)); }

void KXTrackingManager::appWentToBackgroundSoUploadEveryFile() {
  // The records handed over so far belong in the file that is rolled.
  schedulePendingRecords();
  if (fileHelper_) fileHelper_->rollLogFileWithCompletionBlock(nullptr);
}

void KXTrackingManager::upload(const std::shared_ptr<KXTrackingFileUploader>& uploader, const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  uploader->uploadDataInDirectory(path, [name](bool success, std::optional<foundation::DomainError> error) {
    if (success) {
      KXMetricsDebug::always("OK");
    } else if (error && error->domain() == KXMetricsError::kUploaderDomain && error->code() == KXMetricsError::kNoFile) {
      // Gone by its turn: the uploader deletes a file only once the service took it, and
      // another writer of the folder (another instance) or the retention may have been first.
      // Nothing failed and nothing is left to send.
      KXMetricsDebug::always("NOTHING TO SEND - " + name + " | already sent or removed");
    } else {
      KXMetricsDebug::always("FAILED - " + name + " | Error: " + std::to_string(error ? error->code() : -1));
    }
  });
}

void KXTrackingManager::uploadArchivedFiles() { uploadArchivedFilesExcept(std::nullopt); }

void KXTrackingManager::uploadArchivedFilesExcept(const std::optional<std::string>& justOffered) {
  auto uploader = uploader_;
  auto files = fileManager_;
  if (!uploader || !files || !loggingQueue_) return;
  // Listing the directory reads every file's attributes: done on the logging queue.
  loggingQueue_->async([uploader, files, justOffered] {
    for (const auto& info : files->sortedLogFileInfos()) {
      if (info->filePath() != justOffered && info->isArchived()) upload(uploader, info->filePath());
    }
  });
}

void KXTrackingManager::didArchiveLogFile(const std::string& logFilePath) {
  KXMetricsDebug::always(std::string(kSeparator).append(" DID ARCHIVE"));
  if (uploader_) upload(uploader_, logFilePath);
  uploadArchivedFilesExcept(logFilePath);
}

void KXTrackingManager::didRollAndArchiveLogFile(const std::string& logFilePath) {
  KXMetricsDebug::always(std::string(kSeparator).append(" DID roll"));
  if (uploader_) upload(uploader_, logFilePath);
  uploadArchivedFilesExcept(logFilePath);
}
