#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "metrics/KXFileHelper.h"
#include "metrics/KXLogFileManager.h"
#include "metrics/KXMetricsProtocols.h"
#include "metrics/KXRecordSerializer.h"
#include "metrics/KXRecordThreadPriority.h"
#include "metrics/KXTrackingFileUploader.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queues.h"

// Joins the record producers to the record files and the upload: takes every finished record,
// owns the record writer, the record directory and their two serial queues, rolls the current file
// when the application goes to the background, and hands every archived file to the uploader.
// Archived files whose upload failed are offered again at the next start and at every archive.
//
// Records are masked, serialised and written on the writer queue, never on the caller's thread;
// rolls run there as well. At the application's end every record handed over is on disk.
class KXTrackingManager : public KXLogFileManagerLogFilesDelegate,
                          public KXLoggingQueueProtocol,
                          public KXFileManagerProtocol,
                          public std::enable_shared_from_this<KXTrackingManager> {
 public:
  static constexpr const char* kLoggingQueueLabel = "metrics.kolvane.ios.queue";
  static constexpr const char* kLoggerQueueLabel = "metrics.kolvane.ios.logger.queue";
  static constexpr const char* kRecordDirectoryName = "logDirectoryI";
  static constexpr std::size_t kRecordsPerWake = 64;
  static constexpr double kRecordDelay = 0.05;
  // How much lower the two record threads run than the thread that made them (added to its nice
  // value; they are also batch threads, which never preempt on waking).
  static constexpr int kRecordThreadNice = KXRecordThreadPriority::kNice;
  // Seconds (run loop clock) after creation before the files archived earlier are offered for
  // upload: reading and sending them would compete with the application's launch.
  static constexpr double kStartUploadDelay = 2.0;

  // Builds everything on "<caches>/logDirectoryI" and becomes the shared tracking manager.
  static std::shared_ptr<KXTrackingManager> create();
  // The same on another directory (tests and the benchmark).
  static std::shared_ptr<KXTrackingManager> create(const std::string& recordDirectory);
  // The last tracking manager created.
  static std::shared_ptr<KXTrackingManager> shared();
  static void clearShared();

  // The name of the application's did-enter-background notification.
  static std::string didEnterBackgroundNotificationName();
  static void setDidEnterBackgroundNotificationName(std::string name);

  ~KXTrackingManager() override;

  // KXFileManagerProtocol: the record is handed to the writer queue.
  void trackMetricsRecord(std::optional<foundation::Json> record) override;
  void trackLog(std::optional<foundation::Json> record) override;
  void trackError(std::optional<foundation::Json> record) override;
  void trackLogMadeLater(RecordMaker make) override;
  // Copied into a slot kept from earlier records (no allocation once the slots have grown) and
  // serialised straight from its fields on the writer queue.
  void trackNetworkRecord(const KXNetworkRecord& record) override;

  void appWentToBackgroundSoUploadEveryFile();
  // Waits until every record handed over so far (and every roll asked for) is done.
  void waitUntilRecordsWritten();
  // The name of the application's will-terminate notification.
  static constexpr const char* kWillTerminateNotificationName = "UIApplicationWillTerminateNotification";
  // Offers every archived record file of the directory to the uploader.
  void uploadArchivedFiles();

 private:
  // The same, leaving out a file just handed to the uploader (its attempt may be over already,
  // and one archive event tries a file once).
  void uploadArchivedFilesExcept(const std::optional<std::string>& justOffered);

 public:

  // KXLogFileManagerLogFilesDelegate
  void didArchiveLogFile(const std::string& logFilePath) override;
  void didRollAndArchiveLogFile(const std::string& logFilePath) override;

  // KXLoggingQueueProtocol
  std::shared_ptr<foundation::SerialQueue> loggingGlobalQueue() override { return loggingQueue_; }
  std::shared_ptr<foundation::SerialQueue> loggerQueue() override { return loggerQueue_; }

  const std::shared_ptr<KXTrackingFileUploader>& uploader() const { return uploader_; }
  const std::shared_ptr<KXLogFileManager>& fileManager() const { return fileManager_; }
  const std::shared_ptr<KXFileHelper>& fileHelper() const { return fileHelper_; }

  KXTrackingManager() = default;

 private:
  void build(const std::string& recordDirectory);
  void write(std::optional<foundation::Json> record, RecordMaker make = nullptr,
             const KXNetworkRecord* network = nullptr);
  static void upload(const std::shared_ptr<KXTrackingFileUploader>& uploader, const std::string& path);

  std::shared_ptr<foundation::SerialQueue> loggingQueue_;
  std::shared_ptr<foundation::SerialQueue> loggerQueue_;
  std::shared_ptr<KXTrackingFileUploader> uploader_;
  std::shared_ptr<KXLogFileManager> fileManager_;
  std::shared_ptr<KXFileHelper> fileHelper_;
  // Records handed over and not yet taken by the writer queue. They go to the writer together:
  // once `kRecordsPerWake` have gathered, `kRecordDelay` seconds (run loop clock) after the first,
  // or when asked for (a roll, waitUntilRecordsWritten(), the end), so that the caller seldom
  // pays for waking the writer.
  struct Pending {
    std::mutex mutex;
    std::vector<foundation::Json> records;
    // Records made on the writer queue, each with the position its place holder keeps in `records`.
    std::vector<std::pair<std::size_t, RecordMaker>> makers;
    // Network records with the positions of their place holders: the first `networkCount` slots
    // are handed over, the others keep their memory for the next records.
    struct NetworkSlot {
      std::size_t at = 0;
      KXNetworkRecord record;
    };
    std::vector<NetworkSlot> network;
    std::size_t networkCount = 0;
    bool scheduled = false;            // a task on the writer queue will take them
    std::atomic<bool> timerArmed{false};  // a delayed hand-over is waiting on the run loop
    // Used only by the task on the writer queue (one at a time). The taken records' vector is
    // swapped with `records`, so that neither side allocates for a hand-over once both have
    // grown; the records are serialised into one reused buffer and written with as few writes
    // as the rolls allow.
    std::vector<foundation::Json> taken;
    std::vector<NetworkSlot> takenNetwork;
    std::unique_ptr<KXRecordSerializer> serializer = std::make_unique<KXRecordSerializer>();
    std::string bytes;
    std::vector<std::size_t> ends;
  };
  void schedulePendingRecords();
  std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
  foundation::ObserverToken backgroundToken_;
  foundation::ObserverToken terminateToken_;
};
