/*
 * Checks the records written for network requests and for log messages. A request is opened under
 * an id, which keeps its URL, method and start time, and closing that id with a status, length and
 * optional error produces the record. Time comes from two sources the tests move by hand: the
 * fixture's millisecond clock gives durations, and the run loop's clock gives timestamps and the
 * age of the session. The session, user and page in a record come from the facade, so tests change
 * those through KXSpoorix between requests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/metrics/MetricsTestSupport.h"

using foundation::Json;
using metrics_test::MetricsTest;

namespace {

class NetworkRecordsTest : public MetricsTest {
 protected:
  void SetUp() override {
    MetricsTest::SetUp();
    makeFacade();
    KXSpoorix::startSpoorixWithAppName("ios-mobile-merchant", "3.4.1-210", "client-1", "mobile-merchant");
    // The clock reads millis_ through the fixture each time it is asked, so a test makes time pass
    // just by adding to that member.
    KXNetworkPerformance::setMillisecondClock([this] { return millis_; });
  }
  // The starting value is arbitrary, as a duration is the difference of two readings.
  double millis_ = 1000.0;
};

TEST_F(NetworkRecordsTest, ARequestThatFailedWithoutAResponseIsRecorded) {
  KXNetworkPerformance::openNetworkPerformaceLog({"https://api.example.test:8443/v2/merchants/m-1/deals?page=1", "GET"},
                                                 "REQ-1");
  // The fraction is cut off, not rounded: 1.9 ms is recorded as a duration_ms of 1.
  millis_ += 1.9;
  // No response: the identifier captured at send closes the record, with status 0 and the error.
  KXNetworkPerformance::closeNetworkPerformanceLogWithRequestID(std::string("REQ-1"), 0L, 0LL,
                                                                std::string("The request timed out."));
  ASSERT_EQ(sink_->count(), 1u);
  const Json record = sink_->last();
  // Session and user are copied from the record itself, so their contents are not checked here,
  // but the other keys must match exactly and an unexpected extra key fails the test. The path
  // leaves out the query while url keeps it.
  EXPECT_EQ(record, metrics_test::merged(Json::parse(R"({
    "event_name": "network-mobile", "event_id": "event-1", "event_client_timestamp": "2017-03-01T09:05:07.042Z",
    "protocol": "https", "hostName": "api.example.test", "port": 8443, "path": "/v2/merchants/m-1/deals",
    "url": "https://api.example.test:8443/v2/merchants/m-1/deals?page=1", "requestLength": 0,
    "requestId": "REQ-1", "method": "GET", "duration_ms": 1, "statusCode": 0, "responseLength": 0,
    "error": "The request timed out."})"), Json{{"session", record["session"]}, {"user", record["user"]}}));
  EXPECT_FALSE(record.contains("page"));  // before the first page view
  EXPECT_EQ(network_->openRecordCount(), 0u);
}

// Keeps the records handed over to be made later, unmade.
class DeferringSink : public metrics_test::RecordSink {
 public:
  // Stores the maker without calling it, so count() stays at 0 and the test chooses when the
  // record is built.
  void trackLogMadeLater(RecordMaker make) override { makers.push_back(std::move(make)); }
  std::vector<RecordMaker> makers;
};

// Closing hands the record over unmade; made later (on the writer's queue), it is the record of
// the moment it was closed: the send time, the duration and the page of then, not of now.
TEST_F(NetworkRecordsTest, ARecordMadeLaterIsTheRecordOfTheMomentItWasClosed) {
  auto deferring = std::make_shared<DeferringSink>();
  // Replaces the instance made in set-up, so the static open and close calls below reach the
  // deferring sink. The facade, ids and metrics stay the same ones.
  network_ = KXNetworkPerformance::initWithFileManager(deferring, facade_, ids_, metrics_);
  KXSpoorix::createTrackingInitWithPageType(std::string("dashboard"), std::string("dashboard"));
  KXNetworkPerformance::openNetworkPerformaceLog({"https://api.example.test/v2/deals?page=2", "GET"}, "R-1");
  millis_ += 25;
  KXNetworkPerformance::closeNetworkPerformanceLogWithRequestID(std::string("R-1"), 200L, 10LL, std::nullopt);
  ASSERT_EQ(deferring->makers.size(), 1u);
  EXPECT_EQ(deferring->count(), 0u);
  // The request is no longer open although its record has not been made yet: what the maker needs
  // has already left the table of open requests.
  EXPECT_EQ(network_->openRecordCount(), 0u);

  // Page, wall clock and millisecond clock all change before the record is made. A maker reading
  // current values would give the page "payments", the time 09:06:07.042 and a duration of 1025
  // instead of 25.
  KXSpoorix::createTrackingInitWithPageType(std::string("payments"), std::string("payments"));
  foundation::RunLoop::main().advance(60);
  millis_ += 1000;
  const auto made = deferring->makers[0]();
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ((*made)["event_name"], "network-mobile");
  EXPECT_EQ((*made)["event_client_timestamp"], "2017-03-01T09:05:07.042Z");
  EXPECT_EQ((*made)["duration_ms"], 25);
  EXPECT_EQ((*made)["page"]["type"], "dashboard");
  EXPECT_EQ((*made)["statusCode"], 200);
  EXPECT_EQ((*made)["responseLength"], 10);
  EXPECT_EQ((*made)["path"], "/v2/deals");
  EXPECT_EQ((*made)["requestId"], "R-1");
  EXPECT_TRUE(made->contains("session"));
  EXPECT_TRUE(made->contains("user"));
}

// The session, page and user a record takes are kept between records, and are those of the
// moment each request ends, through every kind of change.
TEST_F(NetworkRecordsTest, EachRecordHasTheSessionPageAndUserOfItsMoment) {
  auto& loop = foundation::RunLoop::main();
  KXSpoorix::updateSessionAutoRenewal(300);
  // The steps build on each other, so their order matters: each starts from the state the earlier
  // ones left. The first runs before any page view, and the ones that change nothing check that
  // kept objects are still right when used again.
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"nothing yet", [] {}},
      {"first page", [] { KXSpoorix::createTrackingInitWithPageType(std::string("dashboard"), std::string("d")); }},
      {"unchanged", [] {}},
      {"user id", [] { KXSpoorix::updateUserStatusWithUserID(std::string("u-1")); }},
      {"merchant id", [] { KXSpoorix::updateUserStatusWithMerchantID(std::string("m-9")); }},
      {"referral source", [] { KXSpoorix::updateSessionReferralSource(std::string("push")); }},
      {"referral url", [] { KXSpoorix::updateSessionReferralUrl(std::string("https://example.test/r")); }},
      {"another page", [] { KXSpoorix::createTrackingInitWithPageType(std::string("payments"), std::string("p")); }},
      {"new session",
       [&loop] {
         // Goes one past the renewal limit of 300 set above, so the page view that follows comes
         // after the session has run out.
         loop.advance(301);
         KXSpoorix::createTrackingInitWithPageType(std::string("payments"), std::string("p"));
       }},
      {"logged out", [] { KXSpoorix::updateUserStatusWithUserID(std::nullopt); }},
  };
  int n = 0;
  for (const auto& step : steps) {
    step.change();
    // A new id for each step, from "R-1" on, so that no step can close a request of another.
    const std::string id = "R-" + std::to_string(++n);
    KXNetworkPerformance::openNetworkPerformaceLog({"https://api.example.test/v2/x", "GET"}, id);
    KXNetworkPerformance::closeNetworkPerformanceLogWithRequestID(id, 200L, 1LL, std::nullopt);
    const Json record = sink_->last();
    // Makes sure the last record in the sink is this step's request, otherwise the comparisons
    // below would say nothing about it.
    ASSERT_EQ(record["requestId"], id) << step.what;
    // Nothing changes between the close and this reading, so the facade's present state is also
    // the state at the moment the request ended.
    EXPECT_EQ(record["session"], *facade_->sessionObject()) << step.what;
    EXPECT_EQ(record["user"], *facade_->userObject()) << step.what;
    const auto page = facade_->pageObject();
    // Before the first page view the facade has no page, and the record must then lack the key
    // altogether.
    EXPECT_EQ(record.contains("page"), page.has_value()) << step.what;
    if (page) {
      EXPECT_EQ(record["page"], *page) << step.what;
    }
    // Shared: the same objects again while nothing changes.
    EXPECT_EQ(facade_->sharedUserObject(), facade_->sharedUserObject()) << step.what;
    EXPECT_EQ(facade_->sharedSessionObject(), facade_->sharedSessionObject()) << step.what;
    EXPECT_EQ(facade_->sharedPageObject(), facade_->sharedPageObject()) << step.what;
  }
  EXPECT_EQ(sink_->last()["user"]["loggedIn"], false);
  EXPECT_EQ(sink_->last()["page"]["type"], "payments");
  // The source was set before the new session began and is still in the session after it, and
  // after the logout too.
  EXPECT_EQ(sink_->last()["session"]["referral"]["source"], "push");
}

TEST_F(NetworkRecordsTest, PortOnlyWhenExplicitAndErrorOnlyWhenGiven) {
  KXSpoorix::createTrackingInitWithPageType(std::string("dashboard"), std::string("dashboard"));
  KXNetworkPerformance::openNetworkPerformaceLog({"https://api.example.test/v2/x", "POST"}, "R");
  KXNetworkPerformance::closeNetworkPerformanceLogWithRequestID(std::string("R"), 200L, 42LL, std::nullopt);
  const Json record = sink_->last();
  // The URL names no port, so the key is left out; the default port of https is not filled in.
  EXPECT_FALSE(record.contains("port"));
  EXPECT_FALSE(record.contains("error"));
  EXPECT_EQ(record["statusCode"], 200);
  EXPECT_EQ(record["responseLength"], 42);
  EXPECT_EQ(record["method"], "POST");
  EXPECT_EQ(record["page"]["type"], "dashboard");
}

TEST_F(NetworkRecordsTest, PersonalQueryValuesAreMasked) {
  // Only the value is replaced. The parameter's name, its place, the other parameters and the
  // fragment stay, as with client_id and page around redemption_code. A value holding an e-mail
  // address is masked even under a plain name such as note, and percent-encoded values are masked
  // as well.
  const struct {
    std::string url;
    std::string recorded;
  } cases[] = {
      {"https://h/v2/merchant_vouchers?client_id=c&redemption_code=ABC12345&page=1",
       "https://h/v2/merchant_vouchers?client_id=c&redemption_code=REDACTED&page=1"},
      {"https://h/v2/merchants/m/vouchers/search?query=Jane%20Doe", "https://h/v2/merchants/m/vouchers/search?query=REDACTED"},
      {"https://h/v2/nl/merchants/passwordrequest?email=jane%40example.com",
       "https://h/v2/nl/merchants/passwordrequest?email=REDACTED"},
      {"https://h/x?note=jane@example.com&access_token=abc", "https://h/x?note=REDACTED&access_token=REDACTED"},
      {"https://h/x?device_id=d&show=all#frag", "https://h/x?device_id=d&show=all#frag"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "R" + std::to_string(++n);
    KXNetworkPerformance::openNetworkPerformaceLog({c.url, "GET"}, id);
    KXNetworkPerformance::closeNetworkPerformanceLogWithRequestID(id, 200L, 0LL, std::nullopt);
    EXPECT_EQ(sink_->last()["url"], c.recorded) << c.url;
  }
}

TEST_F(NetworkRecordsTest, SameIdTwiceAndUnknownIds) {
  KXNetworkPerformance::openNetworkPerformaceLog({"https://h/a", "GET"}, "R");
  // Takes the place of the first request under this id, so /a is never recorded. The first close
  // writes /b and frees the id; the second close and the one without an id then find nothing,
  // which leaves one record.
  KXNetworkPerformance::openNetworkPerformaceLog({"https://h/b", "GET"}, "R");
  KXNetworkPerformance::closeNetworkPerformanceLogWithRequestID(std::string("R"), 200L, 0LL, std::nullopt);
  KXNetworkPerformance::closeNetworkPerformanceLogWithRequestID(std::string("R"), 200L, 0LL, std::nullopt);
  KXNetworkPerformance::closeNetworkPerformanceLogWithRequestID(std::nullopt, 200L, 0LL, std::nullopt);
  ASSERT_EQ(sink_->count(), 1u);
  EXPECT_EQ(sink_->last()["path"], "/b");
}

TEST_F(NetworkRecordsTest, OpenRecordsThatAreNeverClosedExpire) {
  KXNetworkPerformance::openNetworkPerformaceLog({"https://h/lost", "GET"}, "LOST");
  // One millisecond beyond the lifetime, so the first request is too old by the time the next one
  // is opened.
  millis_ += KXNetworkPerformance::kOpenRecordLifetimeMilliseconds + 1;
  KXNetworkPerformance::openNetworkPerformaceLog({"https://h/next", "GET"}, "NEXT");
  // Only NEXT is left. Without expiry, requests that never get an answer would pile up in the
  // table.
  EXPECT_EQ(network_->openRecordCount(), 1u);
  // A late answer to an expired request is ignored: its start is gone, so there is nothing to
  // write.
  KXNetworkPerformance::closeNetworkPerformanceLogWithRequestID(std::string("LOST"), 200L, 0LL, std::nullopt);
  EXPECT_EQ(sink_->count(), 0u);
}

TEST_F(NetworkRecordsTest, NotificationsOpenAndCloseRecords) {
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Posting stands in for the direct open and close calls: the user info carries the request and
  // its id, later the id with the status and length.
  center.post(KXNetworkPerformance::kRequestSentNotification, {},
              {{"request", KXNetworkRequestInfo{"https://h/n", "GET"}}, {"request_id", std::string("N")}});
  // A status below 1 closes nothing.
  center.post(KXNetworkPerformance::kRequestReceivedNotification, {},
              {{"request_id", std::string("N")}, {"statusCode", 0L}, {"length", 0L}});
  EXPECT_EQ(sink_->count(), 0u);
  // The status of 0 above left the request open, so the same id can still be closed here. This
  // differs from the direct call, where a status of 0 does write a record. An HTTP error such as
  // 404 counts as an answer.
  center.post(KXNetworkPerformance::kRequestReceivedNotification, {},
              {{"request_id", std::string("N")}, {"statusCode", 404L}, {"length", 7L}});
  ASSERT_EQ(sink_->count(), 1u);
  EXPECT_EQ(sink_->last()["statusCode"], 404);
  EXPECT_EQ(sink_->last()["responseLength"], 7);
}

TEST_F(NetworkRecordsTest, LogRecords) {
  // The prefix is joined to the event name with a hyphen, which gives "DEBUG-log-mobile".
  KXMetrics::updatePrefix(std::string("DEBUG"));
  KXSplunk::recordLogWithMessage(std::string("Statement s-1 doesn't have deal related payments"), std::string("Info"),
                                 std::string("42"), std::string("createPaymentWithDetailsDisplayObject"));
  const Json record = sink_->last();
  EXPECT_EQ(record["event_name"], "DEBUG-log-mobile");
  EXPECT_EQ(record["log_message"], "Statement s-1 doesn't have deal related payments");
  EXPECT_EQ(record["log_level"], "Info");
  // The file is whatever text the caller passed, and it stays a string even when it looks like a
  // number.
  EXPECT_EQ(record["file"], "42");
  EXPECT_EQ(record["method"], "createPaymentWithDetailsDisplayObject");
  EXPECT_TRUE(record.contains("session"));
  EXPECT_TRUE(record.contains("user"));
  // No page has been viewed in this test, so a log record leaves the page out just as a network
  // record does.
  EXPECT_FALSE(record.contains("page"));
}

TEST_F(NetworkRecordsTest, LogMessagesNeverCarryCredentials) {
  // Holds credentials in two forms, a token after the OAuth scheme and a user name and password in
  // a URL's query, so both must be caught in free text. File and method may be left out.
  KXSplunk::recordLogWithMessage(
      std::string("retry with Authorization: OAuth 0123456789abcdef0123456789abcdef01234567 for "
                  "https://h/v2/oauth/access_token?username=jane&password=hunter2"),
      std::string("Error"), std::nullopt, std::nullopt);
  const std::string message = sink_->last()["log_message"];
  // The token repeats these sixteen characters, so the search also fails the test if only its
  // first part was masked.
  EXPECT_EQ(message.find("0123456789abcdef"), std::string::npos) << message;
  EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
  EXPECT_EQ(message.find("jane"), std::string::npos) << message;
}

}  // namespace
