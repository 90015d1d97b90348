#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "metrics/KXHTTPPost.h"
#include "metrics/KXLogInfo.h"
#include "metrics/KXMetricsError.h"
#include "platform/foundation/Files.h"
#include "sandbox/routes/TrackingRoutes.h"
#include "tests/metrics/MetricsTestSupport.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/ScopedLogSink.h"

using foundation::Json;

namespace {

// The upload over HTTPS to the local sandbox's "/tracky", and the log service's lines in it.
class UploadToSandboxTest : public SandboxFixture {
 protected:
  void SetUp() override {
    SandboxFixture::SetUp();
    sandbox::TrackingInbox::clear(sandbox());
    KXMetrics::resetLibraryForTesting();
    KXTrackingFileUploader::setSender(nullptr);
    KXTrackingFileUploader::setUploadURL(baseURL() + "tracky");
    directory_ = std::filesystem::temp_directory_path() / ("mc-upload-" + std::to_string(::getpid()));
    std::filesystem::remove_all(directory_);
  }
  void TearDown() override {
    if (manager_) waitForUploads();
    manager_.reset();
    KXMetrics::resetLibraryForTesting();
    KXTrackingFileUploader::setUploadURL(std::nullopt);
    std::filesystem::remove_all(directory_);
    SandboxFixture::TearDown();
  }
  bool waitForUploads() {
    manager_->loggingGlobalQueue()->waitUntilIdle();
    manager_->loggerQueue()->waitUntilIdle();
    return waitFor([&] {
      manager_->loggingGlobalQueue()->waitUntilIdle();
      return !manager_->uploader()->isUploading() && manager_->uploader()->waitingCount() == 0;
    });
  }
  std::filesystem::path directory_;
  std::shared_ptr<KXTrackingManager> manager_;
};

TEST_F(UploadToSandboxTest, RecordsAndLogLinesReachTheService) {
  manager_ = KXTrackingManager::create(directory_.string());
  auto metrics = KXMetrics::sharedInstance();
  auto ids = std::make_shared<metrics_test::CountingIDGenerator>();
  KXSpoorixDependencyInjector injector(metrics, metrics, ids, manager_);
  auto facade = KXSpoorix::initWithInjetor(injector);
  auto splunk = KXSplunk::initWithFileManager(manager_, facade, ids, metrics);

  KXSpoorix::startSpoorixWithAppName("ios-mobile-merchant", "3.4.1-210", "client-1", "mobile-merchant");
  KXSpoorix::createTrackingInitWithPageType(std::string("dashboard"), std::string("dashboard"));
  KXSplunk::recordLogWithMessage(std::string("Error code: 14000. Error Message: [:]"), std::string("Error"),
                                 std::string("265"), std::string("-[KVAPIClient sendRequest:]"));

  // The service is down once: the file stays and is sent with the next archive.
  sandbox().script("POST", "tracky", sandbox::Fault::withStatus(500));
  manager_->appWentToBackgroundSoUploadEveryFile();
  ASSERT_TRUE(waitForUploads());
  EXPECT_TRUE(sandbox::TrackingInbox::uploads(sandbox()).empty());

  foundation::RunLoop::main().useManualClock(foundation::RunLoop::main().now() + 120);
  KXSpoorix::createEventWithEventType(std::string("click"), std::string("w"), std::string("c"), std::nullopt, 0,
                                      std::nullopt);
  manager_->appWentToBackgroundSoUploadEveryFile();
  ASSERT_TRUE(waitForUploads());

  const auto uploads = sandbox::TrackingInbox::uploads(sandbox());
  ASSERT_EQ(uploads.size(), 2u);
  std::vector<std::string> names;
  for (const auto& record : sandbox::TrackingInbox::records(sandbox())) names.push_back(record["event_name"]);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"log-mobile", "spoorix", "tracking-init"}));

  const auto lines = sandbox::TrackingInbox::logRecords(sandbox());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["log_message"], "Error code: 14000. Error Message: [:]");
  EXPECT_EQ(lines[0]["file"], "265");
  EXPECT_EQ(lines[0]["page"]["type"], "dashboard");

  // Every upload was an HTTPS POST of the records, with no header of the library's own.
  for (const auto& request : sandbox().requests("POST", "tracky")) {
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
  }
  for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
    EXPECT_NE(entry.path().extension(), ".log") << entry.path();
  }
}

// A kill between the service's 200 and the file's deletion: the next start sends the file again,
// under the identifier it keeps, and the service drops the repeat.
TEST_F(UploadToSandboxTest, AFileSentAgainAfterAKillIsTakenOnce) {
  manager_ = KXTrackingManager::create(directory_.string());
  manager_->trackMetricsRecord(Json{{"event_name", "spoorix"}, {"n", 1}});
  manager_->waitUntilRecordsWritten();
  const std::filesystem::path path = manager_->fileHelper()->currentLogFileInfo()->filePath();
  const auto uploadID = KXTrackingFileUploader::uploadIDForFile(path.string());
  ASSERT_TRUE(uploadID);
  const auto copy = directory_ / "kept-copy";
  std::filesystem::copy_file(path, copy);
  manager_->appWentToBackgroundSoUploadEveryFile();
  ASSERT_TRUE(waitForUploads());
  ASSERT_FALSE(std::filesystem::exists(path));
  manager_.reset();

  // As if the deletion had never happened.
  std::filesystem::rename(copy, path);
  ASSERT_TRUE(foundation::Files::setExtendedAttributeValue(path, KXTrackingFileUploader::kUploadIDAttribute, *uploadID));
  KXLogInfo(path.string()).setIsArchived(true);
  foundation::RunLoop::main().useManualClock(foundation::RunLoop::main().now());
  manager_ = KXTrackingManager::create(directory_.string());
  foundation::RunLoop::main().advance(KXTrackingManager::kStartUploadDelay);
  ASSERT_TRUE(waitForUploads());

  EXPECT_FALSE(std::filesystem::exists(path));  // answered 200, so deleted
  EXPECT_EQ(sandbox().requests("POST", "tracky").size(), 2u);
  EXPECT_EQ(sandbox::TrackingInbox::uploads(sandbox()).size(), 1u);
  EXPECT_EQ(sandbox::TrackingInbox::repeatedUploads(sandbox()), 1u);
  for (const auto& request : sandbox().requests("POST", "tracky")) {
    EXPECT_EQ(request.header("Idempotency-Key"), uploadID);
  }
}

// An upload whose answer trickles in, a byte now and then, never stands still long enough for the
// idle timeout: its whole deadline (on the loop's clock) ends it as failed and the file stays.
// The next upload sends it again under its identifier, and the service, which took it the first
// time, drops the repeat.
TEST_F(UploadToSandboxTest, AnUploadWhoseAnswerTricklesInEndsAtItsDeadlineAndTheFileStays) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(loop.now());
  manager_ = KXTrackingManager::create(directory_.string());
  manager_->trackMetricsRecord(Json{{"event_name", "spoorix"}, {"n", 1}});
  manager_->waitUntilRecordsWritten();
  const std::filesystem::path path = manager_->fileHelper()->currentLogFileInfo()->filePath();
  sandbox().script("POST", "tracky", sandbox::Fault::trickleAfterHandling(0.05, 400));
  std::vector<std::string> failures;
  ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) {
    if (line.rfind("FAILED - ", 0) == 0) failures.push_back(line);
  });
  manager_->appWentToBackgroundSoUploadEveryFile();
  ASSERT_TRUE(waitFor([&] { return sandbox().requests("POST", "tracky").size() == 1; }));
  loop.advance(KXHTTPPost::kUploadDeadline - 1);
  // Some bytes more, each a look at the clock.
  EXPECT_FALSE(waitFor([&] { return !manager_->uploader()->isUploading(); }, 0.3)) << "ended before its deadline";
  loop.advance(1);
  ASSERT_TRUE(waitFor([&] { return !failures.empty(); }));
  ASSERT_TRUE(waitForUploads());
  EXPECT_EQ(failures, (std::vector<std::string>{"FAILED - " + path.filename().string() + " | Error: " +
                                                std::to_string(KXMetricsError::kBadStatus)}));
  EXPECT_TRUE(std::filesystem::exists(path)) << "kept for the next upload";

  manager_->uploadArchivedFiles();
  ASSERT_TRUE(waitFor([&] { return !std::filesystem::exists(path); })) << "answered 200, so deleted";
  ASSERT_TRUE(waitForUploads());
  capture.end();
  EXPECT_EQ(failures.size(), 1u);
  const auto posts = sandbox().requests("POST", "tracky");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].header("Idempotency-Key"), posts[1].header("Idempotency-Key"));
  EXPECT_EQ(sandbox::TrackingInbox::uploads(sandbox()).size(), 1u);
  EXPECT_EQ(sandbox::TrackingInbox::repeatedUploads(sandbox()), 1u);
}

// Files uploaded one after the other go out on one kept connection, not a TLS handshake each.
TEST_F(UploadToSandboxTest, FilesSentOneAfterTheOtherShareOneConnection) {
  foundation::RunLoop::main().useManualClock(foundation::RunLoop::main().now());
  manager_ = KXTrackingManager::create(directory_.string());
  for (int n = 1; n <= 3; ++n) {
    manager_->trackMetricsRecord(Json{{"event_name", "spoorix"}, {"n", n}});
    manager_->waitUntilRecordsWritten();
    manager_->fileHelper()->rollLogFileNow();
    ASSERT_TRUE(waitForUploads());
    foundation::RunLoop::main().advance(60);  // the next file in a new minute
  }
  const auto posts = sandbox().requests("POST", "tracky");
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(sandbox::TrackingInbox::uploads(sandbox()).size(), 3u);
  std::set<int> ports;
  std::set<std::string> keys;
  for (const auto& request : posts) {
    ports.insert(request.remotePort);
    keys.insert(request.header("Idempotency-Key").value_or(""));
  }
  EXPECT_EQ(ports.size(), 1u);
  EXPECT_EQ(keys.size(), 3u);
}

}  // namespace
