/*
 * Checks what logging leaves behind in two places: the written metric records and the crash
 * reporter. Logging an error feeds both, the plain line calls feed only the records, and the crash
 * report call feeds only the reporter, so the tests look at both sides. The fixture clears the two
 * around each test and starts the metrics library, through which the lines are written. The last
 * test searches both outputs for credentials.
 */
#include <gtest/gtest.h>

#include "Source/shell/KVError.h"
#include "Source/tracking/RemoteLogger.h"
#include "metrics/KXSplunk.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/CrashReporter.h"
#include "tests/Source/tracking/TrackingTestSupport.h"

using foundation::DomainError;
using foundation::Json;

namespace {

class RemoteLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::RunLoop::main().reset();
    foundation::RunLoop::main().useManualClock();
    // Old record files go before the library starts, so the first line a test writes is not mixed
    // with those of an earlier one.
    tracking_test::forgetRecordFiles();
    services::CrashReporter::shared().resetForTesting();
    KXMetrics::initMetricsLibrary();
  }
  void TearDown() override {
    tracking_test::forgetRecordFiles();
    services::CrashReporter::shared().resetForTesting();
    foundation::RunLoop::main().reset();
  }
  // Reads the written records afresh on each call, so a result kept in a variable does not see
  // later lines.
  static std::vector<Json> logRecords() { return tracking_test::writtenRecords(); }
  static std::vector<Json> crashErrors() { return services::CrashReporter::shared().recordedErrors(); }
};

// A given message wins over the error's own user info; without one, the user info is rendered into
// the line. A message without an error is recorded under the KVError domain with code -1. Its "%@"
// and "100%" must come out unchanged, which shows that the text is not used as a format.
TEST_F(RemoteLoggerTest, ErrorAndMessageCombinations) {
  // Title and message surface in the rendered line as description and failureReason.
  const DomainError refusal(KVError::errorDomain(), 14000, std::string("Title"), std::string("Message"));
  // Has nothing to render, which gives the empty dictionary form "[:]".
  const DomainError bare("com.example", 5, std::nullopt, std::nullopt, nullptr, Json::object());
  const struct {
    const char* what;
    std::optional<DomainError> error;
    std::optional<std::string> message;
    std::optional<std::string> line;  // nothing: nothing logged and nothing recorded
    std::optional<Json> recorded;      // domain, code and user info of the recorded error
  } cases[] = {
      {"neither", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"message only", std::nullopt, std::string("Statement %@ has 100% nothing"),
       std::string("Statement %@ has 100% nothing"),
       Json{{"domain", KVError::errorDomain()}, {"code", -1}, {"userInfo", {{"message", "Statement %@ has 100% nothing"}}}}},
      {"error and message", refusal, std::string("M"), std::string("Error code: 14000. Error Message: M"),
       Json{{"domain", KVError::errorDomain()}, {"code", 14000}, {"userInfo", Json::object()}}},
      {"error only", refusal, std::nullopt,
       std::string("Error code: 14000. Error Message: [description: Title, failureReason: Message]"),
       Json{{"domain", KVError::errorDomain()}, {"code", 14000}, {"userInfo", Json::object()}}},
      {"error with empty user info", bare, std::nullopt, std::string("Error code: 5. Error Message: [:]"),
       Json{{"domain", "com.example"}, {"code", 5}, {"userInfo", Json::object()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    services::CrashReporter::shared().resetForTesting();
    // The reporter is emptied for each case but the written records pile up, so the new line is
    // found by comparing counts.
    const std::size_t before = logRecords().size();
    RemoteLogger::logError(c.error, c.message, std::string("265"), std::string("-[KVAPIClient sendRequest:]"));
    const auto records = logRecords();
    const auto errors = crashErrors();
    if (!c.line) {
      EXPECT_EQ(records.size(), before);
      EXPECT_TRUE(errors.empty());
      // Leaves the round here because this case has no expected record, and the checks below would
      // dereference an empty optional.
      continue;
    }
    // Fatal, because back() on an empty list is undefined.
    ASSERT_EQ(records.size(), before + 1);
    const Json& record = records.back();
    EXPECT_EQ(record["event_name"], "log-mobile");
    EXPECT_EQ(record["log_level"], "Error");
    EXPECT_EQ(record["log_message"], *c.line);
    EXPECT_EQ(record["file"], "265");
    EXPECT_EQ(record["method"], "-[KVAPIClient sendRequest:]");
    ASSERT_EQ(errors.size(), 1u);
    // Compared field by field, so the reporter may store further fields without failing the test.
    EXPECT_EQ(errors[0]["domain"], (*c.recorded)["domain"]);
    EXPECT_EQ(errors[0]["code"], (*c.recorded)["code"]);
    EXPECT_EQ(errors[0]["userInfo"], (*c.recorded)["userInfo"]);
  }
}

TEST_F(RemoteLoggerTest, KVErrorByCode) {
  RemoteLogger::logKVErrorWithCode(7000, std::string("156"), std::string("handler"));
  // The expectation comes from the same factory and renderer, so a reworded error text does not
  // break the test; the code and the frame around the text are still fixed.
  const auto expected = KVError::errorWithCode(7000);
  ASSERT_EQ(crashErrors().size(), 1u);
  EXPECT_EQ(crashErrors()[0]["code"], 7000);
  EXPECT_EQ(logRecords().back()["log_message"],
            "Error code: 7000. Error Message: " + RemoteLogger::renderedUserInfo(expected));
  EXPECT_EQ(logRecords().back()["file"], "156");
}

TEST_F(RemoteLoggerTest, PlainLinesAndCrashReportOnly) {
  RemoteLogger::logSplunkMessageWithMessage("Statement s-1 doesn't have deal related payments", "Info", std::nullopt,
                                            std::string("createPaymentWithDetailsDisplayObject"));
  EXPECT_EQ(logRecords().back()["log_level"], "Info");
  // An absent file leaves the key out, whereas an empty method, checked below, is written as empty
  // text.
  EXPECT_FALSE(logRecords().back().contains("file"));
  RemoteLogger::logSplunkErrorMesageWithMessage("broken", std::string("0"), std::string(""));
  EXPECT_EQ(logRecords().back()["log_level"], "Error");
  EXPECT_EQ(logRecords().back()["method"], "");
  EXPECT_TRUE(crashErrors().empty());

  const std::size_t lines = logRecords().size();
  RemoteLogger::logCrashReportErrorWithError(DomainError("d", 3));
  EXPECT_EQ(crashErrors().size(), 1u);
  // The count was taken just before the call, so equality shows that no line was written.
  EXPECT_EQ(logRecords().size(), lines);
}

TEST_F(RemoteLoggerTest, LinesAndReportsNeverCarryCredentials) {
  // A session snapshot as the push gate logs it, and an error that carries a token by mistake.
  const DomainError snapshot("com.kolvane.merchant.MissingConfiguration", -1, std::nullopt, std::nullopt, nullptr,
                             Json{{"token", "With TOKEN"}, {"uid", "u-1"}});
  RemoteLogger::logError(snapshot, std::nullopt, std::string("0"), std::string(""));
  // The key "token" alone does not cause removal: a value that merely says a token exists stays
  // readable.
  EXPECT_EQ(logRecords().back()["log_message"], "Error code: -1. Error Message: [token: With TOKEN, uid: u-1]");

  // Places credentials in three spots: the description, which becomes part of the line, and two
  // user info values. The long token begins with the same 16 characters as accessToken, so one
  // search covers both and also catches a token that was only cut short.
  const DomainError leaky("d", 1, std::string("Authorization: OAuth 0123456789abcdef0123456789abcdef01234567"),
                          std::nullopt, nullptr, Json{{"accessToken", "0123456789abcdef"}, {"password", "hunter2"}});
  RemoteLogger::logError(leaky, std::nullopt, std::nullopt, std::nullopt);
  const std::string line = logRecords().back()["log_message"];
  // The whole report is searched as text, so a leak in any of its fields is found.
  const std::string report = services::CrashReporter::shared().report().dump();
  for (const char* secret : {"0123456789abcdef", "hunter2"}) {
    EXPECT_EQ(line.find(secret), std::string::npos) << line;
    EXPECT_EQ(report.find(secret), std::string::npos) << report;
  }
}

}  // namespace
