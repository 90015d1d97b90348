#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "metrics/KXFileProtection.h"
#include "metrics/KXLogFileManager.h"
#include "platform/foundation/Files.h"
#include "tests/metrics/MetricsTestSupport.h"

using foundation::Json;
using metrics_test::kMetricsThreadWait;
using metrics_test::MetricsTest;

namespace {

constexpr const char* kApp = "com.kolvane.merchant";

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a record file of `size` bytes (sparse) named after `minute`.
std::filesystem::path makeFile(const std::filesystem::path& directory, const std::string& minute, std::uint64_t size,
                               bool archived) {
  const auto path = directory / (std::string(kApp) + " " + minute + ".log");
  {
    std::ofstream out(path);
  }
  std::filesystem::resize_file(path, size);
  if (archived) KXLogInfo(path.string()).setIsArchived(true);
  return path;
}

std::vector<std::string> namesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const auto name = entry.path().filename().string();
    if (name.rfind(".", 0) != 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Receives archived files instead of the tracking manager; supplies the queues.
class Receiver : public KXLogFileManagerLogFilesDelegate, public KXLoggingQueueProtocol {
 public:
  void didArchiveLogFile(const std::string& path) override { add("archive", path); }
  void didRollAndArchiveLogFile(const std::string& path) override { add("roll", path); }
  std::shared_ptr<foundation::SerialQueue> loggingGlobalQueue() override { return logging_; }
  std::shared_ptr<foundation::SerialQueue> loggerQueue() override { return logger_; }

  std::vector<std::pair<std::string, std::string>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void drain() {
    logging_->waitUntilIdle();
    logger_->waitUntilIdle();
  }

 private:
  void add(const char* kind, const std::string& path) {
    std::lock_guard lock(mutex_);
    events_.emplace_back(kind, path);
  }
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events_;
  std::shared_ptr<foundation::SerialQueue> logging_ = std::make_shared<foundation::SerialQueue>("test.logging");
  std::shared_ptr<foundation::SerialQueue> logger_ = std::make_shared<foundation::SerialQueue>("test.logger");
};

class RecordFilesTest : public MetricsTest {
 protected:
  void SetUp() override {
    MetricsTest::SetUp();
    directory_ = freshDirectory("records");
    receiver_ = std::make_shared<Receiver>();
  }
  void TearDown() override {
    if (writer_) receiver_->drain();
    writer_.reset();
    files_.reset();
    MetricsTest::TearDown();
  }
  void makeWriter() {
    files_ = KXLogFileManager::initWithLogsDirectory(directory_.string(), receiver_, receiver_);
    writer_ = KXFileHelper::initWithLogFileManager(files_, receiver_);
  }
  // Real "now" on the run loop's clock, plus `offset` seconds.
  static void clockAtRealTimePlus(double offset) {
    const double unixNow = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    foundation::RunLoop::main().useManualClock(
        foundation::Date::fromTimeIntervalSince1970(unixNow + offset).timeIntervalSinceReferenceDate());
  }

  std::filesystem::path directory_;
  std::shared_ptr<Receiver> receiver_;
  std::shared_ptr<KXLogFileManager> files_;
  std::shared_ptr<KXFileHelper> writer_;
};

TEST_F(RecordFilesTest, FirstRecordMakesAFileNamedAfterTheAppAndTheUTCMinute) {
  makeWriter();
  const Json record = Json::parse(R"({"event_name": "tracking-init", "n": 1, "text": "a}{b"})");
  writer_->logMessage(record);
  const auto expected = directory_ / "com.kolvane.merchant 2017-03-01 09-05.log";
  EXPECT_EQ(namesIn(directory_), std::vector<std::string>{expected.filename().string()});
  const std::string line = foundation::compactJson(record) + "\n";
  EXPECT_EQ(readText(expected), line);
  writer_->logMessage(record);
  EXPECT_EQ(readText(expected), line + line);
  EXPECT_FALSE(KXLogInfo(expected.string()).isArchived());
  EXPECT_TRUE(files_->isLogFile(expected.filename().string()));
}

TEST_F(RecordFilesTest, RecordFileNames) {
  makeWriter();
  const struct {
    const char* name;
    bool isLogFile;
  } cases[] = {
      {"com.kolvane.merchant 2017-03-01 09-05.log", true},
      {"com.kolvane.merchant 2017-03-01 09-05 2.log", true},
      {"com.kolvane.merchant 2017-03-01 09-05 2 x.log", false},
      {"com.kolvane.merchant 2017-13-01 09-05.log", false},
      {"com.kolvane.merchant 2016-02-29 23-59.log", true},
      {"com.kolvane.merchant 2017-02-29 09-05.log", false},
      {"com.kolvane.merchant 2017-03-01 24-00.log", false},
      {"com.kolvane.merchant 2017-03-01 09-60.log", false},
      {"com.kolvane.merchant 2017-3-01 09-05.log", false},
      {"com.kolvane.merchant 2017-03-01 09:05.log", false},
      {"com.kolvane.merchant 2017-03-01 09-05.txt", false},
      {"other.app 2017-03-01 09-05.log", false},
      {"notes.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(files_->isLogFile(c.name), c.isLogFile) << c.name;
}

TEST_F(RecordFilesTest, TwoNewFilesInTheSameMinute) {
  makeWriter();
  const auto first = files_->createNewLogFile();
  const auto second = files_->createNewLogFile();
  const auto third = files_->createNewLogFile();
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(std::filesystem::path(*first).filename(), "com.kolvane.merchant 2017-03-01 09-05.log");
  EXPECT_EQ(std::filesystem::path(*second).filename(), "com.kolvane.merchant 2017-03-01 09-05 2.log");
  EXPECT_EQ(std::filesystem::path(*third).filename(), "com.kolvane.merchant 2017-03-01 09-05 3.log");
  EXPECT_EQ(files_->sortedLogFilePaths(), (std::vector<std::string>{*third, *second, *first}));
}

// A name whose file is gone (sent, or removed by retention) is not made again in the run: the next
// file of that minute takes the next attempt number, so that it is never taken for the file that
// had the name, and it sorts as the newest even where the file system keeps no birth time.
TEST_F(RecordFilesTest, AFreedNameIsNotMadeAgainInTheRun) {
  foundation::Files::setIgnoreBirthTimeForTesting(true);
  makeWriter();
  const auto first = files_->createNewLogFile();
  const auto second = files_->createNewLogFile();
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(foundation::Files::remove(*first));
  const auto third = files_->createNewLogFile();
  ASSERT_TRUE(third);
  EXPECT_EQ(std::filesystem::path(*third).filename(), "com.kolvane.merchant 2017-03-01 09-05 3.log");
  EXPECT_EQ(files_->sortedLogFilePaths(), (std::vector<std::string>{*third, *second}));
  // The newest name freed too: the next is counted from the newest made, not from what is left.
  ASSERT_TRUE(foundation::Files::remove(*third));
  const auto again = files_->createNewLogFile();
  ASSERT_TRUE(again);
  EXPECT_EQ(std::filesystem::path(*again).filename(), "com.kolvane.merchant 2017-03-01 09-05 4.log");
  // A new minute starts again at the bare name.
  foundation::RunLoop::main().advance(60);
  const auto fourth = files_->createNewLogFile();
  ASSERT_TRUE(fourth);
  EXPECT_EQ(std::filesystem::path(*fourth).filename(), "com.kolvane.merchant 2017-03-01 09-06.log");
  foundation::Files::setIgnoreBirthTimeForTesting(false);
}

TEST_F(RecordFilesTest, RolledAtTheSizeLimitAndReported) {
  makeWriter();
  const Json record = {{"text", std::string(100000, 'x')}};  // 100,012 bytes with its newline
  for (int i = 0; i < 9; ++i) writer_->logMessage(record);
  EXPECT_TRUE(receiver_->events().empty());
  const auto first = writer_->currentLogFileInfo()->filePath();
  writer_->logMessage(record);  // 1,000,120 bytes >= 921,600
  ASSERT_EQ(receiver_->events().size(), 1u);
  EXPECT_EQ(receiver_->events()[0], std::make_pair(std::string("roll"), first));
  EXPECT_TRUE(KXLogInfo(first).isArchived());
  EXPECT_FALSE(writer_->hasOpenLogFile());

  foundation::RunLoop::main().advance(60);
  writer_->logMessage(Json{{"n", 2}});
  const auto second = writer_->currentLogFileInfo()->filePath();
  EXPECT_NE(second, first);
  EXPECT_EQ(readText(second), "{\"n\":2}\n");
}

TEST_F(RecordFilesTest, FilePickedAtLaunch) {
  const struct {
    const char* what;
    std::uint64_t size;
    double ageOffset;  // seconds the clock runs ahead of the file's creation
    bool archived;
    bool reused;
    bool reported;
  } cases[] = {
      {"small and young", 100, 10, false, true, false},
      {"at the size limit", 921600, 10, false, false, true},
      {"older than a day", 100, 86401, false, false, true},
      {"almost a day old", 100, 86000, false, true, false},
      {"already archived", 100, 10, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    receiver_ = std::make_shared<Receiver>();
    const auto old = makeFile(directory_, "2017-03-01 08-00", c.size, c.archived);
    clockAtRealTimePlus(c.ageOffset);
    makeWriter();
    writer_->logMessage(Json{{"n", 1}});
    const auto current = writer_->currentLogFileInfo()->filePath();
    EXPECT_EQ(current == old.string(), c.reused);
    const auto events = receiver_->events();
    EXPECT_EQ(events.size(), c.reported ? 1u : 0u);
    if (c.reported && !events.empty()) {
      EXPECT_EQ(events[0], std::make_pair(std::string("archive"), old.string()));
    }
    EXPECT_EQ(KXLogInfo(old.string()).isArchived(), !c.reused);
    receiver_->drain();
    writer_.reset();
  }
}

TEST_F(RecordFilesTest, RetentionLimits) {
  constexpr std::uint64_t MiB = 1024 * 1024;
  const struct {
    const char* what;
    std::vector<std::pair<std::uint64_t, bool>> oldestFirst;  // size, archived
    std::size_t kept;                                          // the newest ones
  } cases[] = {
      {"six files of 1 KB", {{1024, true}, {1024, true}, {1024, true}, {1024, true}, {1024, true}, {1024, true}}, 5},
      {"quota passed at the second newest", {{1 * MiB, true}, {9 * MiB, true}, {12 * MiB, true}}, 1},
      {"newest unarchived file over the quota", {{1 * MiB, true}, {2 * MiB, true}, {25 * MiB, false}}, 1},
      {"newest archived file over the quota", {{1 * MiB, true}, {25 * MiB, true}}, 0},
      {"within the limits", {{5 * MiB, true}, {5 * MiB, true}, {10 * MiB, false}}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::vector<std::filesystem::path> created;
    int minute = 0;
    for (const auto& [size, archived] : c.oldestFirst) {
      char name[32];
      std::snprintf(name, sizeof name, "2017-03-01 08-%02d", minute++);
      created.push_back(makeFile(directory_, name, size, archived));
    }
    const auto notes = directory_ / "notes.txt";
    std::ofstream(notes) << "keep me";
    makeWriter();
    files_->deleteOldLogFiles();
    for (std::size_t i = 0; i < created.size(); ++i) {
      const bool shouldStay = i + c.kept >= created.size();
      EXPECT_EQ(std::filesystem::exists(created[i]), shouldStay) << created[i];
    }
    EXPECT_TRUE(std::filesystem::exists(notes));
  }
}

TEST_F(RecordFilesTest, ChangingALimitAppliesItOnTheLoggingQueue) {
  for (int i = 0; i < 4; ++i) makeFile(directory_, "2017-03-01 08-0" + std::to_string(i), 10, true);
  makeWriter();
  files_->setMaximumNumberOfLogFiles(2);
  receiver_->drain();
  EXPECT_EQ(files_->sortedLogFilePaths().size(), 2u);
}

TEST_F(RecordFilesTest, RollOnRequestAndOnBackground) {
  makeWriter();
  bool done = false;
  // Nothing written yet: nothing to archive.
  writer_->rollLogFileWithCompletionBlock([&] { done = true; });
  receiver_->drain();
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(done);
  EXPECT_TRUE(receiver_->events().empty());

  writer_->logMessage(Json{{"n", 1}});
  const auto path = writer_->currentLogFileInfo()->filePath();
  writer_->rollLogFileWithCompletionBlock(nullptr);
  receiver_->drain();
  ASSERT_EQ(receiver_->events().size(), 1u);
  EXPECT_EQ(receiver_->events()[0], std::make_pair(std::string("roll"), path));
}

TEST_F(RecordFilesTest, AFileDeletedFromOutsideIsRolled) {
  makeWriter();
  writer_->logMessage(Json{{"n", 1}});
  const auto path = writer_->currentLogFileInfo()->filePath();
  std::filesystem::remove(path);
  // The watcher reports on the writer queue; wait for it (real I/O).
  ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !receiver_->events().empty(); }, kMetricsThreadWait));
  EXPECT_EQ(receiver_->events()[0], std::make_pair(std::string("roll"), path));
  // The next record starts a new file (the freed name may be taken again).
  writer_->logMessage(Json{{"n", 2}});
  EXPECT_EQ(readText(writer_->currentLogFileInfo()->filePath()), "{\"n\":2}\n");
}

TEST_F(RecordFilesTest, NewFilesRecordTheirProtection) {
  makeWriter();
  const auto path = files_->createNewLogFile();
  ASSERT_TRUE(path);
  EXPECT_EQ(KXLogInfo(*path).fileProtection(), std::string(KXFileProtection::kCompleteUnlessOpen));
  auto protectedFiles = KXLogFileManager::initWithLogsDirectory(directory_.string(), std::string("none"), receiver_, receiver_);
  EXPECT_EQ(protectedFiles->defaultFileProtectionLevel(), std::string("none"));
  auto unknown = KXLogFileManager::initWithLogsDirectory(directory_.string(), std::string("bogus"), receiver_, receiver_);
  EXPECT_EQ(unknown->defaultFileProtectionLevel(), std::nullopt);
}

}  // namespace

namespace {

TEST_F(RecordFilesTest, ARecordIsWrittenWholeOrNotAtAll) {
  makeWriter();
  writer_->logMessage(Json{{"n", 1}});
  const auto path = writer_->currentLogFileInfo()->filePath();
  writer_->setFailWritesAfterBytesForTesting(5);  // a full disk part-way through the record
  writer_->logMessage(Json{{"n", 2}, {"text", "cut here"}});
  EXPECT_EQ(writer_->failureCount(), 1u);
  EXPECT_EQ(readText(path), "{\"n\":1}\n");
  writer_->setFailWritesAfterBytesForTesting(std::nullopt);
  writer_->logMessage(Json{{"n", 3}});
  EXPECT_EQ(readText(path), "{\"n\":1}\n{\"n\":3}\n");
}

// Records written together land exactly as written one at a time: the same lines, and the roll
// after the record that reaches the size limit.
TEST_F(RecordFilesTest, RecordsWrittenTogetherRollWhereSingleRecordsWould) {
  makeWriter();
  writer_->setMaximumFileSize(100);
  std::string bytes;
  std::vector<std::size_t> ends;
  for (int i = 0; i < 9; ++i) {
    bytes += foundation::compactJson(Json{{"n", i}, {"pad", std::string(i == 5 ? 60 : 12, 'x')}}) + "\n";
    ends.push_back(bytes.size());
  }
  writer_->logSerialisedRecords(bytes, ends);
  receiver_->drain();
  // 29 bytes a record (77 for the sixth): rolls after the fourth (116 bytes) and after the sixth
  // (106); the last three (87) stay in the current file.
  const auto events = receiver_->events();
  ASSERT_EQ(events.size(), 2u);
  const auto line = [&](int i) { return bytes.substr(i == 0 ? 0 : ends[i - 1], ends[i] - (i == 0 ? 0 : ends[i - 1])); };
  EXPECT_EQ(events[0].first, "roll");
  EXPECT_EQ(readText(events[0].second), line(0) + line(1) + line(2) + line(3));
  EXPECT_EQ(readText(events[1].second), line(4) + line(5));
  ASSERT_EQ(line(0).size(), 29u);
  EXPECT_EQ(readText(writer_->currentLogFileInfo()->filePath()), line(6) + line(7) + line(8));

  // Nothing at all, and one record alone (which reaches the limit: 116 bytes).
  writer_->logSerialisedRecords("", {});
  writer_->logSerialisedRecords(line(0), {line(0).size()});
  receiver_->drain();
  ASSERT_EQ(receiver_->events().size(), 3u);
  EXPECT_EQ(readText(receiver_->events()[2].second), line(6) + line(7) + line(8) + line(0));
  EXPECT_EQ(writer_->failureCount(), 0u);
}

// A full disk part-way through records written together: those before it are in the file whole,
// the cut one and those after it (the disk stays full) are not, each counted.
TEST_F(RecordFilesTest, RecordsWrittenTogetherAreEachWholeOrAbsent) {
  makeWriter();
  writer_->logMessage(Json{{"n", 0}});
  const auto path = writer_->currentLogFileInfo()->filePath();
  writer_->setFailWritesAfterBytesForTesting(4);
  const std::string bytes = "{\"n\":1}\n{\"n\":22}\n";
  writer_->logSerialisedRecords(bytes, {8, 17});
  EXPECT_EQ(writer_->failureCount(), 2u);
  EXPECT_EQ(readText(path), "{\"n\":0}\n");
  writer_->setFailWritesAfterBytesForTesting(std::nullopt);
  writer_->logSerialisedRecords(bytes, {8, 17});
  EXPECT_EQ(readText(path), "{\"n\":0}\n" + bytes);
}

// A file resumed after a crash that cut a record: the next record starts on a line of its own,
// so the upload loses the cut record only.
TEST_F(RecordFilesTest, AResumedFileCutInsideARecordEndsThatLineFirst) {
  const auto old = makeFile(directory_, "2017-03-01 09-00", 0, false);
  std::ofstream(old, std::ios::binary) << "{\"n\":1}\n{\"n\":2,\"te";
  clockAtRealTimePlus(10);
  makeWriter();
  writer_->logMessage(Json{{"n", 3}});
  ASSERT_EQ(writer_->currentLogFileInfo()->filePath(), old.string());
  EXPECT_EQ(readText(old), "{\"n\":1}\n{\"n\":2,\"te\n{\"n\":3}\n");
  EXPECT_EQ(KXTrackingFileUploader::JSONArrayFromRecordFileText(readText(old)), R"([{"n":1},{"n":3}])");
}

// The current file vanished between its pick and its open (an upload or retention removed it):
// the record goes to a new file instead of being lost.
TEST_F(RecordFilesTest, ARecordWhoseFileVanishedGoesToANewFile) {
  makeWriter();
  const auto picked = writer_->currentLogFileInfo()->filePath();
  ASSERT_FALSE(writer_->hasOpenLogFile());
  ASSERT_TRUE(foundation::Files::remove(picked));
  writer_->logMessage(Json{{"n", 1}});
  EXPECT_EQ(writer_->failureCount(), 0u);
  ASSERT_TRUE(writer_->hasOpenLogFile());
  EXPECT_EQ(readText(writer_->currentLogFileInfo()->filePath()), "{\"n\":1}\n");
}

// A rolled file is never taken again as the current one, even when its mark cannot be read
// (the uploader deleting it, a file system that lost the mark).
TEST_F(RecordFilesTest, ARolledFileIsNeverTakenAgain) {
  for (bool sidecar : {false, true}) {
    SCOPED_TRACE(sidecar ? "sidecar" : "xattr");
    foundation::Files::setForceSidecarForTesting(sidecar);
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    makeWriter();
    writer_->logMessage(Json{{"n", 1}});
    const auto rolled = writer_->currentLogFileInfo()->filePath();
    writer_->rollLogFileNow();
    ASSERT_TRUE(KXLogInfo(rolled).removeExtendedAttributeWithName(KXLogInfo::kArchivedAttributeName));
    writer_->logMessage(Json{{"n", 2}});
    EXPECT_NE(writer_->currentLogFileInfo()->filePath(), rolled);
    EXPECT_EQ(readText(rolled), "{\"n\":1}\n");
    receiver_->drain();
    writer_.reset();
  }
  foundation::Files::setForceSidecarForTesting(false);
}

// Without a birth time, appending to an older file must not make it the newest: the time is
// taken from the file's name, never from its change time.
TEST_F(RecordFilesTest, WithoutABirthTimeTheNameKeepsTheCreationTime) {
  foundation::Files::setIgnoreBirthTimeForTesting(true);
  const auto older = makeFile(directory_, "2017-03-01 08-00", 10, true);
  const auto newer = makeFile(directory_, "2017-03-01 08-30", 10, true);
  const auto newest = makeFile(directory_, "2017-03-01 08-30 2", 10, true);
  std::ofstream(older, std::ios::app) << "{\"n\":1}\n";  // changed after the others were made
  makeWriter();
  EXPECT_EQ(files_->sortedLogFilePaths(), (std::vector<std::string>{newest.string(), newer.string(), older.string()}));
  KXLogInfo info(older.string());
  ASSERT_TRUE(info.creationDate());
  EXPECT_EQ(info.creationDate()->timeIntervalSince1970(), 1488355200.0);  // 2017-03-01 08:00 UTC
  EXPECT_NEAR(info.age(), 3907.042, 0.001);                                // the clock reads 09:05:07.042
  foundation::Files::setIgnoreBirthTimeForTesting(false);
}

// Where marks are sidecar files, they go with their record file, and marks left by files that
// went away earlier are cleaned up at start.
TEST_F(RecordFilesTest, SidecarMarksGoWithTheirFile) {
  foundation::Files::setForceSidecarForTesting(true);
  makeWriter();
  const auto path = files_->createNewLogFile();
  ASSERT_TRUE(path);
  KXLogInfo(*path).setIsArchived(true);
  auto hidden = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      const auto name = entry.path().filename().string();
      if (name.rfind(".", 0) == 0) names.push_back(name);
    }
    return names;
  };
  EXPECT_EQ(hidden().size(), 3u);  // protection, upload identifier, archive mark
  ASSERT_TRUE(foundation::Files::remove(*path));
  EXPECT_TRUE(hidden().empty());

  const auto kept = files_->createNewLogFile();
  ASSERT_TRUE(kept);
  std::ofstream(directory_ / ".com.kolvane.merchant 2017-03-01 07-00.log.user.tracking.log.archived");
  std::ofstream(directory_ / ".gone.log.user.tracking.log.protection.none");
  EXPECT_EQ(files_->removeOrphanedMarks(), 2u);
  EXPECT_EQ(hidden().size(), 2u);  // the kept file's own marks
  EXPECT_TRUE(KXLogInfo(*kept).fileProtection());
  foundation::Files::setForceSidecarForTesting(false);
}

}  // namespace
