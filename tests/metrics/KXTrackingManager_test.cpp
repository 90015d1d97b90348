#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "metrics/KXLogInfo.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/services/Redaction.h"
#include "platform/ui/Application.h"
#include "tests/metrics/MetricsTestSupport.h"

using foundation::Json;
using metrics_test::kMetricsThreadWait;
using metrics_test::MetricsTest;

namespace {

std::string readManagerText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::filesystem::path> recordFiles(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() == ".log") files.push_back(entry.path());
  }
  return files;
}

// What the fake service received, and what it answers.
struct FakeService {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> posts;  // url, body
  std::vector<std::string> uploadIDs;
  long status = 200;

  void install() {
    KXTrackingFileUploader::setSender([this](const std::string& url, const std::string& body, const std::string& id) {
      std::lock_guard lock(mutex);
      posts.emplace_back(url, body);
      uploadIDs.push_back(id);
      return KXHTTPPostResult{status, {}};
    });
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return posts.size();
  }
  std::string lastBody() {
    std::lock_guard lock(mutex);
    return posts.empty() ? std::string() : posts.back().second;
  }
  void answer(long code) {
    std::lock_guard lock(mutex);
    status = code;
  }
};

class TrackingManagerTest : public MetricsTest {
 protected:
  void SetUp() override {
    MetricsTest::SetUp();
    directory_ = freshDirectory("records");
    KXTrackingFileUploader::setUploadURL(std::string("https://127.0.0.1:9/tracky"));
    service_.install();
    foundation::Log::setSink([this](foundation::LogLevel, const std::string& line) {
      std::lock_guard lock(linesMutex_);
      lines_.push_back(line);
    });
  }
  void TearDown() override {
    if (manager_) waitForUploads(*manager_);
    manager_.reset();
    foundation::Log::resetSink();
    MetricsTest::TearDown();
  }

  // Waits (real time: uploads run on a background queue) until the uploader is idle.
  static bool waitForUploads(KXTrackingManager& manager) {
    manager.loggingGlobalQueue()->waitUntilIdle();
    manager.loggerQueue()->waitUntilIdle();
    return foundation::RunLoop::main().runUntil(
        [&] {
          manager.loggingGlobalQueue()->waitUntilIdle();
          return !manager.uploader()->isUploading() && manager.uploader()->waitingCount() == 0;
        },
        kMetricsThreadWait);
  }
  bool logged(const std::string& line) {
    std::lock_guard lock(linesMutex_);
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
  }

  std::filesystem::path directory_;
  FakeService service_;
  std::shared_ptr<KXTrackingManager> manager_;
  std::mutex linesMutex_;
  std::vector<std::string> lines_;
};

TEST_F(TrackingManagerTest, TwoRecordsAreUploadedAsATwoElementArrayInFileOrder) {
  manager_ = KXTrackingManager::create(directory_.string());
  const Json first = Json::parse(R"({"n": 1, "note": "holds }{ inside", "nested": {"a": [1, {"b": "}"}]}})");
  const Json second = Json::parse(R"({"n": 2, "quote": "say \"}{\" twice"})");
  manager_->trackMetricsRecord(first);
  manager_->trackLog(second);
  manager_->waitUntilRecordsWritten();
  const auto path = manager_->fileHelper()->currentLogFileInfo()->filePath();
  manager_->fileHelper()->rollLogFileNow();
  ASSERT_TRUE(waitForUploads(*manager_));

  ASSERT_EQ(service_.count(), 1u);
  EXPECT_EQ(service_.posts[0].first, "https://127.0.0.1:9/tracky");
  EXPECT_EQ(Json::parse(service_.lastBody()), Json::array({first, second}));
  EXPECT_FALSE(std::filesystem::exists(path));  // HTTP 200 deletes it
  EXPECT_TRUE(logged("------------------------------------------------------------ DID roll"));
  EXPECT_TRUE(logged("OK"));
}

// A record handed over to be made later is made on the writer's queue, keeps its turn among the
// records handed over before and after it, and a maker that makes nothing leaves no line.
TEST_F(TrackingManagerTest, RecordsMadeLaterKeepTheirTurnAndAreMadeOffTheCallersThread) {
  manager_ = KXTrackingManager::create(directory_.string());
  const auto caller = std::this_thread::get_id();
  std::atomic<int> madeOnCaller{0};
  std::atomic<int> made{0};
  auto maker = [&](int n) {
    return [&, n]() -> std::optional<Json> {
      ++made;
      if (std::this_thread::get_id() == caller) ++madeOnCaller;
      return Json{{"n", n}};
    };
  };
  manager_->trackLog(Json{{"n", 1}});
  manager_->trackLogMadeLater(maker(2));
  manager_->trackLogMadeLater([]() -> std::optional<Json> { return std::nullopt; });
  manager_->trackMetricsRecord(Json{{"n", 3}});
  manager_->trackLogMadeLater(maker(4));
  manager_->trackLogMadeLater(nullptr);
  EXPECT_EQ(made.load(), 0);  // nothing made while handing over
  manager_->waitUntilRecordsWritten();
  EXPECT_EQ(made.load(), 2);
  EXPECT_EQ(madeOnCaller.load(), 0);
  manager_->fileHelper()->rollLogFileNow();
  ASSERT_TRUE(waitForUploads(*manager_));
  ASSERT_EQ(service_.count(), 1u);
  EXPECT_EQ(Json::parse(service_.lastBody()),
            Json::array({Json{{"n", 1}}, Json{{"n", 2}}, Json{{"n", 3}}, Json{{"n", 4}}}));
}

// Network records handed over as their fields keep their turn among the other records, and each
// line is the record's own: the slots they pass through keep nothing of an earlier record.
TEST_F(TrackingManagerTest, NetworkRecordsKeepTheirTurnAndNothingOfEarlierRecords) {
  manager_ = KXTrackingManager::create(directory_.string());
  auto network = [](int n, bool full) {
    KXNetworkRecord record;
    record.url = "https://api.example.test/v2/x?n=" + std::to_string(n) + (full ? "&email=a@b.example" : "");
    record.method = full ? "POST" : "GET";
    record.eventName = "network-mobile";
    if (full) record.eventID = "event-" + std::to_string(n);
    record.requestID = "R-" + std::to_string(n);
    record.durationMs = n;
    if (full) {
      record.statusCode = 500;
      record.responseLength = 7;
      record.errorMessage = "password=hunter2 rejected";
      record.user = std::make_shared<const Json>(Json{{"loggedIn", true}, {"n", n}});
    }
    return record;
  };
  std::vector<Json> expected;
  // First round: full records; second: bare ones through the same slots.
  for (bool full : {true, false}) {
    for (int n = 1; n <= 3; ++n) {
      const KXNetworkRecord record = network(n, full);
      manager_->trackNetworkRecord(record);
      expected.push_back(record.json());
      manager_->trackLogMadeLater([]() -> std::optional<Json> { return std::nullopt; });
      manager_->trackLog(Json{{"n", n}, {"full", full}});
      expected.push_back(Json{{"n", n}, {"full", full}});
    }
    manager_->waitUntilRecordsWritten();
  }
  std::string lines;
  for (auto& record : expected) {
    services::Redaction::maskCredentialValues(record);
    lines += foundation::compactJson(record) + "\n";
  }
  EXPECT_EQ(readManagerText(manager_->fileHelper()->currentLogFileInfo()->filePath()), lines);
  EXPECT_EQ(lines.find("hunter2"), std::string::npos);
}

// Both record threads run below the application's threads: batch threads (no preemption when
// woken with records) at a higher nice value than the caller's.
TEST_F(TrackingManagerTest, RecordThreadsYieldToTheApplicationsThreads) {
  manager_ = KXTrackingManager::create(directory_.string());
  errno = 0;
  const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  ASSERT_EQ(errno, 0);
  for (const auto& queue : {manager_->loggingGlobalQueue(), manager_->loggerQueue()}) {
    int policy = -1;
    int nice = 0;
    queue->sync([&] {
      policy = sched_getscheduler(0);
      nice = getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    });
    EXPECT_EQ(policy, SCHED_BATCH) << queue->label();
    EXPECT_EQ(nice, std::min(19, callerNice + KXTrackingManager::kRecordThreadNice)) << queue->label();
  }
  // Files are read and sent the same way, off the caller's thread. What the sender saw it shares
  // with the test: an upload the test gave up waiting for still calls it.
  struct Upload {
    std::atomic<int> policy{-1};
    std::atomic<int> nice{0};
    std::atomic<bool> onCaller{false};
  };
  auto upload = std::make_shared<Upload>();
  const auto caller = std::this_thread::get_id();
  KXTrackingFileUploader::setSender([upload, caller](const std::string&, const std::string&, const std::string&) {
    upload->policy = sched_getscheduler(0);
    upload->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    upload->onCaller = std::this_thread::get_id() == caller;
    return KXHTTPPostResult{200, {}};
  });
  manager_->trackLog(Json{{"n", 1}});
  manager_->waitUntilRecordsWritten();
  manager_->fileHelper()->rollLogFileNow();
  ASSERT_TRUE(waitForUploads(*manager_));
  EXPECT_EQ(upload->policy.load(), SCHED_BATCH);
  EXPECT_EQ(upload->nice.load(), std::min(19, callerNice + KXTrackingManager::kRecordThreadNice));
  EXPECT_FALSE(upload->onCaller.load());
  // The caller's thread is left as it was.
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), callerNice);
}

TEST_F(TrackingManagerTest, AFailedUploadKeepsTheFileAndTheNextRunSendsIt) {
  for (long failure : {500L, 201L, 204L, 0L}) {
    SCOPED_TRACE(failure);
    service_.answer(failure);
    manager_ = KXTrackingManager::create(directory_.string());
    manager_->trackMetricsRecord(Json{{"n", 1}});
    manager_->trackMetricsRecord(Json{{"n", 2}});
    manager_->waitUntilRecordsWritten();
    const auto path = manager_->fileHelper()->currentLogFileInfo()->filePath();
    manager_->appWentToBackgroundSoUploadEveryFile();
    ASSERT_TRUE(waitForUploads(*manager_));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(KXLogInfo(path).isArchived());
    EXPECT_TRUE(logged("FAILED - " + std::filesystem::path(path).filename().string() + " | Error: 2"));

    // The next start offers it again, once the launch is over.
    manager_.reset();
    service_.answer(200);
    const std::size_t before = service_.count();
    manager_ = KXTrackingManager::create(directory_.string());
    ASSERT_TRUE(waitForUploads(*manager_));
    EXPECT_EQ(service_.count(), before);
    EXPECT_TRUE(std::filesystem::exists(path));
    foundation::RunLoop::main().advance(KXTrackingManager::kStartUploadDelay);
    ASSERT_TRUE(waitForUploads(*manager_));
    EXPECT_EQ(service_.count(), before + 1);
    EXPECT_EQ(Json::parse(service_.lastBody()), Json::parse(R"([{"n": 1}, {"n": 2}])"));
    EXPECT_FALSE(std::filesystem::exists(path));
    manager_.reset();
  }
}

// Two instances of the application write to the same record folder: the second resumes the file
// the first writes to, the first rolls and sends it, and the second's roll then finds it gone. A
// file sent by another is no failure: only a file the service did not take says FAILED.
TEST_F(TrackingManagerTest, AFileAnotherWriterAlreadySentIsNoFailure) {
  auto failures = [this] {
    std::lock_guard lock(linesMutex_);
    return std::count_if(lines_.begin(), lines_.end(), [](const std::string& line) { return line.rfind("FAILED", 0) == 0; });
  };
  manager_ = KXTrackingManager::create(directory_.string());
  auto other = KXTrackingManager::create(directory_.string());
  manager_->trackMetricsRecord(Json{{"n", 1}});
  manager_->waitUntilRecordsWritten();
  const auto path = manager_->fileHelper()->currentLogFileInfo()->filePath();
  other->trackMetricsRecord(Json{{"n", 2}});
  other->waitUntilRecordsWritten();
  ASSERT_EQ(other->fileHelper()->currentLogFileInfo()->filePath(), path) << "the same file, resumed";
  manager_->fileHelper()->rollLogFileNow();
  ASSERT_TRUE(waitForUploads(*manager_));
  ASSERT_FALSE(std::filesystem::exists(path)) << "sent and deleted";
  other->fileHelper()->rollLogFileNow();
  ASSERT_TRUE(waitForUploads(*other));
  other.reset();
  EXPECT_EQ(service_.count(), 1u);
  EXPECT_EQ(failures(), 0);
  EXPECT_TRUE(logged("NOTHING TO SEND - " + std::filesystem::path(path).filename().string() + " | already sent or removed"));

  // A file the service refuses still says FAILED, with the uploader's error.
  service_.answer(500);
  manager_->trackMetricsRecord(Json{{"n", 3}});
  manager_->waitUntilRecordsWritten();
  const auto refused = manager_->fileHelper()->currentLogFileInfo()->filePath();
  manager_->fileHelper()->rollLogFileNow();
  ASSERT_TRUE(waitForUploads(*manager_));
  EXPECT_TRUE(logged("FAILED - " + std::filesystem::path(refused).filename().string() + " | Error: 2"));
  EXPECT_EQ(failures(), 1);
}

TEST_F(TrackingManagerTest, AFailedFileIsOfferedAgainAtTheNextArchive) {
  service_.answer(503);
  manager_ = KXTrackingManager::create(directory_.string());
  manager_->trackMetricsRecord(Json{{"n", 1}});
  manager_->waitUntilRecordsWritten();
  const auto failed = manager_->fileHelper()->currentLogFileInfo()->filePath();
  manager_->fileHelper()->rollLogFileNow();
  ASSERT_TRUE(waitForUploads(*manager_));
  ASSERT_TRUE(std::filesystem::exists(failed));

  service_.answer(200);
  foundation::RunLoop::main().advance(60);  // a new file in a new minute
  manager_->trackMetricsRecord(Json{{"n", 2}});
  manager_->waitUntilRecordsWritten();
  manager_->fileHelper()->rollLogFileNow();
  ASSERT_TRUE(waitForUploads(*manager_));
  EXPECT_TRUE(recordFiles(directory_).empty());
}

TEST_F(TrackingManagerTest, TheBackgroundNotificationRollsTheCurrentFile) {
  EXPECT_EQ(KXTrackingManager::didEnterBackgroundNotificationName(), ui::kApplicationDidEnterBackgroundNotification);
  manager_ = KXTrackingManager::create(directory_.string());
  foundation::NotificationCenter::defaultCenter().post(KXTrackingManager::didEnterBackgroundNotificationName());
  ASSERT_TRUE(waitForUploads(*manager_));
  EXPECT_EQ(service_.count(), 0u);  // nothing written yet: nothing archived

  manager_->trackMetricsRecord(Json{{"n", 1}});
  foundation::NotificationCenter::defaultCenter().post(KXTrackingManager::didEnterBackgroundNotificationName());
  ASSERT_TRUE(waitForUploads(*manager_));
  EXPECT_EQ(service_.count(), 1u);
}

TEST_F(TrackingManagerTest, RecordsNeverCarryCredentials) {
  manager_ = KXTrackingManager::create(directory_.string());
  manager_->trackMetricsRecord(
      Json::parse(R"({"event": {"widgets": [{"data": {"password": "hunter2", "accessToken": "0123456789"}}]}})"));
  manager_->waitUntilRecordsWritten();
  const auto text = readManagerText(manager_->fileHelper()->currentLogFileInfo()->filePath());
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_EQ(text.find("0123456789"), std::string::npos);
}

// The caller only hands the record over: it is masked, serialised and written on the writer
// queue, and by the application's end it is on disk.
TEST_F(TrackingManagerTest, RecordsAreWrittenOnTheWriterQueueAndNoneIsLostAtTheEnd) {
  manager_ = KXTrackingManager::create(directory_.string());
  std::mutex gate;
  std::unique_lock held(gate);
  manager_->loggerQueue()->async([&gate] { std::lock_guard wait(gate); });  // the writer is busy
  for (int i = 0; i < 100; ++i) manager_->trackMetricsRecord(Json{{"n", i}, {"password", "hunter2"}});
  EXPECT_TRUE(recordFiles(directory_).empty());  // returned without touching a file
  held.unlock();
  foundation::NotificationCenter::defaultCenter().post(ui::kApplicationWillTerminateNotification);
  const auto files = recordFiles(directory_);
  ASSERT_EQ(files.size(), 1u);
  const Json records = Json::parse(KXTrackingFileUploader::JSONArrayFromRecordFileText(readManagerText(files[0])));
  ASSERT_EQ(records.size(), 100u);
  EXPECT_EQ(records[99]["n"], 99);
  EXPECT_EQ(readManagerText(files[0]).find("hunter2"), std::string::npos);
}

TEST_F(TrackingManagerTest, RecordsHandedOverTogetherWakeTheWriterOnce) {
  manager_ = KXTrackingManager::create(directory_.string());
  auto& loop = foundation::RunLoop::main();
  loop.advance(KXTrackingManager::kRecordDelay);
  manager_->waitUntilRecordsWritten();
  const std::size_t before = loop.pendingDelayedCount();
  for (int i = 0; i < 10; ++i) manager_->trackMetricsRecord(Json{{"n", i}});
  // One delayed hand-over for the ten, not one each.
  EXPECT_EQ(loop.pendingDelayedCount(), before + 1);
  EXPECT_TRUE(recordFiles(directory_).empty());
  loop.advance(KXTrackingManager::kRecordDelay);
  manager_->loggerQueue()->waitUntilIdle();
  ASSERT_EQ(recordFiles(directory_).size(), 1u);
  const auto written = readManagerText(recordFiles(directory_)[0]);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 10);
  // The next record arms the next hand-over.
  EXPECT_EQ(loop.pendingDelayedCount(), before);
  manager_->trackMetricsRecord(Json{{"n", 10}});
  EXPECT_EQ(loop.pendingDelayedCount(), before + 1);
}

TEST(UploadBodyTest, RecordsAreReadOneAfterTheOther) {
  const struct {
    const char* file;
    const char* body;
  } cases[] = {
      {"", "[]"},
      {R"({"a":1})", R"([{"a":1}])"},
      {R"({"a":"}{"}{"b":"{"})", R"([{"a":"}{"},{"b":"{"}])"},
      {R"({"a":"\"}{\""}{"b":[{}]})", R"([{"a":"\"}{\""},{"b":[{}]}])"},
      {R"({"a":1}{"b":2)", R"([{"a":1}])"},  // a record cut short at the end is left out
      // One record a line; a damaged line is skipped and reading resumes at the next.
      {"{\"a\":1}\n{\"b\":2}\n", R"([{"a":1},{"b":2}])"},
      {"{\"a\":1}\n{\"b\":\"cut\n{\"c\":3}\n", R"([{"a":1},{"c":3}])"},
      {"{\"a\":1,\"b\":{\"x\":\n{\"c\":3}\n", R"([{"c":3}])"},
      {"[1,2]\n\"text\"\n{\"c\":3}\n", R"([{"c":3}])"},  // records are objects
      {"{\"a\":1}{\"b\":2}\n{\"c\":\"}{\"}\n", R"([{"a":1},{"b":2},{"c":"}{"}])"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KXTrackingFileUploader::JSONArrayFromRecordFileText(c.file), c.body) << c.file;
  }
}

// The upload body as the JSON library decides it: each object found by its braces, kept when the
// library accepts it (what the reader did before it checked records itself).
KXTrackingFileUploader::Body bodyByTheLibrary(const std::string& text) {
  auto endOfBraces = [](std::string_view line, std::size_t start) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = start; i < line.size(); ++i) {
      const char c = line[i];
      if (inString) {
        if (c == '\\') {
          ++i;
        } else if (c == '"') {
          inString = false;
        }
      } else if (c == '"') {
        inString = true;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        return i + 1;
      }
    }
    return std::string::npos;
  };
  KXTrackingFileUploader::Body body;
  body.json = "[";
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    const std::string_view line(text.data() + lineStart, lineEnd - lineStart);
    std::size_t at = 0;
    while (at < line.size()) {
      if (line[at] == ' ' || line[at] == '\t' || line[at] == '\r') {
        ++at;
        continue;
      }
      const std::size_t end = line[at] == '{' ? endOfBraces(line, at) : std::string::npos;
      const std::string_view record = end == std::string::npos ? std::string_view() : line.substr(at, end - at);
      if (record.empty() || !Json::accept(record)) {
        body.damaged.emplace_back(lineStart + at, line.size() - at);
        break;
      }
      if (body.records > 0) body.json += ',';
      body.json.append(record);
      ++body.records;
      at = end;
    }
    lineStart = lineEnd + 1;
  }
  body.json += ']';
  return body;
}

// The reader's own check of each record agrees with the JSON library on records of every shape
// and on thousands of damaged ones (cut, bytes changed, added or taken out).
TEST(UploadBodyTest, RecordsAreCheckedAsTheJSONLibraryChecksThem) {
  const std::vector<std::string> records = {
      R"({"duration_ms":0,"event_client_timestamp":"2026-12-13T00:06:28.702Z","event_name":"network-mobile","port":33757,"session":{"id":"98a0","referral":{"source":"direct"}},"url":"https://127.0.0.1:33757/v2/bench/ping?client_id=c&device_id=8A","user":{"appStartCount":1,"loggedIn":false}})",
      R"({"a":[1,-2,3.5,-0.25e-3,1E+2,0,-0,[],{},[[{"b":null}]]],"t":true,"f":false,"n":null})",
      R"({"s":"esc \" \\ \/ \b \f \n \r \t \u00e9 \ud83d\ude00 caf)" "\xc3\xa9" R"( \u0000"})",
      R"({ "spaced" : [ 1 , { "x" : "y" } ] , "k" : { } })",
      R"({"big":1e308,"small":1e-400,"long":123456789012345678901234567890})",
      R"({"":""})",
  };
  const std::vector<std::string> bad = {
      R"({"a":01})", R"({"a":1.})", R"({"a":.5})", R"({"a":1e})", R"({"a":-})", R"({"a":1e309})",
      R"({"a":tru})", R"({"a":nul})", R"({"a":1,})", R"({,"a":1})", R"({"a" 1})", R"({"a":[1,]})",
      R"({"a":"\x"})", R"({"a":"\u12"})", R"({"a":"\ud800"})", R"({"a":"\udc00"})", R"({"a":"\ud800\u0041"})",
      R"({a:1})", R"({"a":1]})", R"({"a":[1}})", "{\"a\":\"tab\there\"}", "{\"a\":\"\xff\"}", "{\"a\":1}\xc3",
      R"({"a":'x'})", R"({"a":NaN})", R"({"a":+1})", R"({"a":[}]})",
      "{\"a\":" + std::string(310, '9') + "}",
  };
  std::vector<std::string> texts;
  for (const auto& record : records) texts.push_back(record + "\n");
  for (const auto& record : bad) texts.push_back(record + "\n{\"after\":1}\n");
  texts.push_back(records[0] + records[1] + "\n" + records[2] + "  " + records[3] + "\r\n");
  std::mt19937 random(18);
  const std::string interesting = std::string("\"\\{}[],:0-e.+ xnut\x01\x7f") + "\xff\xc3\xa9";
  for (int n = 0; n < 4000; ++n) {
    std::string text = records[random() % records.size()];
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      const char c = interesting[random() % interesting.size()];
      switch (random() % 4) {
        case 0: text.resize(at); break;
        case 1: text[at] = c; break;
        case 2: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        default: text.erase(at, 1); break;
      }
    }
    texts.push_back(text + "\n" + records[1] + "\n");
  }
  for (const auto& text : texts) {
    const auto ours = KXTrackingFileUploader::recordFileBody(text);
    const auto library = bodyByTheLibrary(text);
    ASSERT_EQ(ours.json, library.json) << text;
    ASSERT_EQ(ours.records, library.records) << text;
    ASSERT_EQ(ours.damaged, library.damaged) << text;
    // The upload checks the whole file's UTF-8 first and tells the reader so: the same verdicts.
    if (foundation::Text::isValidUtf8(text)) {
      const auto checked = KXTrackingFileUploader::recordFileBody(text, true);
      ASSERT_EQ(checked.json, library.json) << text;
      ASSERT_EQ(checked.damaged, library.damaged) << text;
    }
  }
}

TEST_F(TrackingManagerTest, UploaderErrorsAndDeduplication) {
  auto uploader = KXTrackingFileUploader::create();
  std::vector<long> codes;
  auto record = [&](bool ok, std::optional<foundation::DomainError> error) {
    codes.push_back(ok ? 200 : error->code());
    if (error) {
      EXPECT_EQ(error->domain(), "MetricsUploaderErrorDomain");
    }
  };
  const auto missing = (directory_ / "missing.log").string();
  const auto empty = (directory_ / "empty.log").string();
  { std::ofstream created(empty); }

  uploader->uploadDataInDirectory(missing, record);
  uploader->uploadDataInDirectory(missing, record);  // already waiting or sent: once
  uploader->uploadDataInDirectory(empty, record);
  uploader->uploadDataInDirectory(std::nullopt, record);
  uploader->uploadDataInDirectory(empty, nullptr);
  ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return codes.size() == 2; }, kMetricsThreadWait));
  foundation::RunLoop::main().runUntil([&] { return !uploader->isUploading(); }, kMetricsThreadWait);
  EXPECT_EQ(codes, (std::vector<long>{0, 200}));
  EXPECT_EQ(service_.lastBody(), "[]");
  EXPECT_FALSE(std::filesystem::exists(empty));
}

// A file sent and deleted frees its name while the uploader still holds it as the file in flight
// (until the main loop hears the answer). A file made under that name then is another file and is
// sent too, whether this run's file manager made it in the same minute or another writer left it
// there; the sent file offered again (as the next roll offers every archived file) is not.
TEST_F(TrackingManagerTest, AFileMadeUnderTheNameOfOneJustSentIsSentToo) {
  for (bool anotherWriter : {false, true}) {
    SCOPED_TRACE(anotherWriter ? "left by another writer" : "made by this run's file manager");
    const auto directory = freshDirectory(anotherWriter ? "other" : "own");
    auto files = KXLogFileManager::initWithLogsDirectory(directory.string(), {}, {});
    auto uploader = KXTrackingFileUploader::create();
    // The uploader posts its answer to the main loop, which runs only once the second file is offered.
    struct Answer {
      std::mutex mutex;
      std::condition_variable wake;
      bool posted = false;
    };
    auto answer = std::make_shared<Answer>();
    foundation::RunLoop::main().setWakeHook([answer] {
      std::lock_guard lock(answer->mutex);
      answer->posted = true;
      answer->wake.notify_all();
    });
    std::vector<bool> outcomes;
    auto note = [&](bool ok, std::optional<foundation::DomainError>) { outcomes.push_back(ok); };
    const std::size_t before = service_.count();

    const auto sent = files->createNewLogFile();
    ASSERT_TRUE(sent);
    std::ofstream(*sent, std::ios::app) << "{\"n\":1}\n";
    uploader->uploadDataInDirectory(*sent, note);
    bool posted = false;
    {
      std::unique_lock lock(answer->mutex);
      posted = answer->wake.wait_for(lock, std::chrono::duration<double>(kMetricsThreadWait),
                                     [&] { return answer->posted; });
    }
    foundation::RunLoop::main().setWakeHook(nullptr);
    ASSERT_TRUE(posted);
    ASSERT_FALSE(std::filesystem::exists(*sent)) << "sent and deleted";
    ASSERT_TRUE(uploader->isUploading()) << "its answer not heard yet";
    uploader->uploadDataInDirectory(*sent, note);  // gone: nothing more to send

    std::string made = *sent;
    if (!anotherWriter) {
      const auto next = files->createNewLogFile();
      ASSERT_TRUE(next);
      made = *next;
    }
    std::ofstream(made, std::ios::app) << "{\"n\":2}\n";
    uploader->uploadDataInDirectory(made, note);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return !uploader->isUploading() && uploader->waitingCount() == 0; }, kMetricsThreadWait));

    EXPECT_EQ(outcomes, (std::vector<bool>{true, true}));
    EXPECT_FALSE(std::filesystem::exists(made));
    std::lock_guard lock(service_.mutex);
    ASSERT_EQ(service_.posts.size(), before + 2);
    EXPECT_EQ(Json::parse(service_.posts[before].second), Json::parse(R"([{"n": 1}])"));
    EXPECT_EQ(Json::parse(service_.posts[before + 1].second), Json::parse(R"([{"n": 2}])"));
    EXPECT_NE(service_.uploadIDs[before], service_.uploadIDs[before + 1]);
  }
}

// A record cut inside a character, or cut short, costs that record only: every record after it
// is sent, and the log says where the damage was without showing what it held.
TEST_F(TrackingManagerTest, DamagedRecordsAndBadBytesCostOnlyThemselves) {
  auto uploader = KXTrackingFileUploader::create();
  const auto path = (directory_ / "damaged.log").string();
  std::ofstream(path, std::ios::binary) << std::string("{\"a\":\"caf\xc3\"}\n")  // cut inside a character
                                        << "{\"b\":\"private words\n"                 // cut short
                                        << "{\"c\":3}\n";
  std::vector<bool> outcomes;
  uploader->uploadDataInDirectory(path, [&](bool ok, std::optional<foundation::DomainError>) { outcomes.push_back(ok); });
  ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !outcomes.empty(); }, kMetricsThreadWait));
  EXPECT_EQ(outcomes, std::vector<bool>{true});
  EXPECT_EQ(Json::parse(service_.lastBody()), Json::parse("[{\"a\": \"caf\ufffd\"}, {\"c\": 3}]"));
  EXPECT_FALSE(std::filesystem::exists(path));
  std::lock_guard lock(linesMutex_);
  bool reported = false;
  for (const auto& line : lines_) {
    EXPECT_EQ(line.find("private words"), std::string::npos) << line;
    if (line.find("skipped a damaged record in damaged.log") != std::string::npos) reported = true;
  }
  EXPECT_TRUE(reported);
}

// Each file keeps one upload identifier: a retry of the same file sends the same one, another
// file sends another.
TEST_F(TrackingManagerTest, EveryFileIsSentUnderItsOwnUploadIdentifier) {
  service_.answer(500);
  manager_ = KXTrackingManager::create(directory_.string());
  manager_->trackMetricsRecord(Json{{"n", 1}});
  manager_->waitUntilRecordsWritten();
  manager_->appWentToBackgroundSoUploadEveryFile();
  ASSERT_TRUE(waitForUploads(*manager_));
  manager_.reset();
  service_.answer(200);
  manager_ = KXTrackingManager::create(directory_.string());  // offered again after the start
  foundation::RunLoop::main().advance(KXTrackingManager::kStartUploadDelay);
  ASSERT_TRUE(waitForUploads(*manager_));
  foundation::RunLoop::main().advance(60);
  manager_->trackMetricsRecord(Json{{"n", 2}});
  manager_->waitUntilRecordsWritten();
  manager_->appWentToBackgroundSoUploadEveryFile();
  ASSERT_TRUE(waitForUploads(*manager_));

  std::lock_guard lock(service_.mutex);
  ASSERT_EQ(service_.uploadIDs.size(), 3u);
  EXPECT_EQ(service_.uploadIDs[0].size(), 36u);
  EXPECT_EQ(service_.uploadIDs[0], service_.uploadIDs[1]);
  EXPECT_NE(service_.uploadIDs[1], service_.uploadIDs[2]);
}

// Several threads write while another rolls: every record lands exactly once, whole, in some file.
TEST_F(TrackingManagerTest, ConcurrentWritersAndRollsLoseNoRecord) {
  KXTrackingFileUploader::setUploadURL(std::nullopt);  // keep every file
  manager_ = KXTrackingManager::create(directory_.string());
  manager_->fileManager()->setMaximumNumberOfLogFiles(0);
  manager_->fileManager()->setLogFilesDiskQuota(0);
  manager_->fileHelper()->setMaximumFileSize(8192);

  constexpr int kThreads = 6;
  constexpr int kPerThread = 1500;
  std::atomic<bool> writing{true};
  std::thread roller([&] {
    for (int k = 0; k < 150 && writing.load(); ++k) {
      if (k % 2) {
        manager_->appWentToBackgroundSoUploadEveryFile();
      } else {
        manager_->fileHelper()->rollLogFileNow();
      }
      for (int spin = 0; spin < 2000; ++spin) std::this_thread::yield();
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        manager_->trackMetricsRecord(Json{{"t", t}, {"i", i}, {"text", "}{ padding padding padding"}});
      }
    });
  }
  for (auto& writer : writers) writer.join();
  writing = false;
  roller.join();
  // The last records may still wait for their delayed hand-over (fewer than a batch): written as
  // the application's end writes them.
  manager_->waitUntilRecordsWritten();
  waitForUploads(*manager_);

  std::set<std::pair<int, int>> seen;
  std::size_t total = 0;
  for (const auto& file : recordFiles(directory_)) {
    const std::string text = readManagerText(file);
    const Json records = Json::parse(KXTrackingFileUploader::JSONArrayFromRecordFileText(text));
    std::string rebuilt;
    for (const auto& r : records) {
      rebuilt += foundation::compactJson(r) + "\n";
      seen.insert({r["t"].get<int>(), r["i"].get<int>()});
      ++total;
    }
    EXPECT_EQ(rebuilt, text) << file;  // nothing torn or interleaved
  }
  EXPECT_EQ(total, static_cast<std::size_t>(kThreads * kPerThread));
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

TEST_F(MetricsTest, InitMetricsLibraryWritesToTheCachesRecordDirectory) {
  KXMetrics::initMetricsLibrary();
  KXSpoorix::startSpoorixWithAppName("ios-mobile-merchant", "3.4.1-210", "client-1", "mobile-merchant");
  KXSpoorix::createTrackingInitWithPageType(std::string("dashboard"), std::string("dashboard"));
  auto manager = KXTrackingManager::shared();
  ASSERT_TRUE(manager);
  manager->waitUntilRecordsWritten();
  EXPECT_EQ(manager, KXMetrics::sharedInstance()->trackingManager());
  const auto path = std::filesystem::path(manager->fileHelper()->currentLogFileInfo()->filePath());
  EXPECT_EQ(path.parent_path(), foundation::Files::cachesDirectory() / "logDirectoryI");
  const Json record = Json::parse(KXTrackingFileUploader::JSONArrayFromRecordFileText(readManagerText(path))).back();
  EXPECT_EQ(record["event_name"], "tracking-init");
  EXPECT_EQ(record["page"]["type"], "dashboard");
  EXPECT_EQ(record["event_id"].get<std::string>().size(), 36u);
}

}  // namespace
