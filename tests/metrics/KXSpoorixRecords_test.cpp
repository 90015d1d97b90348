/*
 * Makes tracking calls and compares the records that reach the sink with literal JSON. A page view
 * settles the session and the page object, and the events, goals and experiments after it carry
 * both along, so the order of calls decides ids, parents and page numbers. The facade has to be
 * made and the library started before any report, or the report is dropped. Time moves only when a
 * test advances the run loop, and ids count up from 1, which is what makes exact comparison
 * possible. The dictionary and date tests at the end need none of this state.
 */
#include <gtest/gtest.h>

#include "metrics/KXSpoorixDictionary.h"
#include "metrics/Pod/Categories/NSDate+RFC339Representation.h"
#include "tests/metrics/MetricsTestSupport.h"

using foundation::Json;
using metrics_test::MetricsTest;

namespace {

class SpoorixRecordsTest : public MetricsTest {
 protected:
  // The order matters: the base fixture first, then the facade, then the start, and only then the
  // settings that act on the started library. None of these calls writes a record, so a test's
  // first report is event-1.
  void SetUp() override {
    MetricsTest::SetUp();
    makeFacade();
    KXSpoorix::startSpoorixWithAppName("ios-mobile-merchant", "3.4.1-210", "client-1", "mobile-merchant");
    KXSpoorix::updateCurrentChannel(std::string("main"));
    KXSpoorix::locationDidUpdateWithCountry(std::string("US"), std::nullopt);
    // In seconds. The renewal tests below place their gaps on either side of this limit.
    KXSpoorix::updateSessionAutoRenewal(300.0);
  }

  // The user object while nobody is logged in, so it has no consumer or merchant id. The blank
  // before the closing bracket of the user agent belongs to the format; a carrier name would
  // follow it.
  static Json user() {
    return Json::parse(R"json({
      "platform": "mobile-merchant", "browserId": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
      "browserVersion": "3.4.1-210", "browser": "com.kolvane.merchant", "loggedIn": false,
      "deviceType": "mobile", "device": "iPhone9,1", "os": "ios", "osVersion": "10.2",
      "appStartCount": 1, "userAgent": "ios-mobile-merchant/3.4.1-210 (iOS 10.2; iPhone9,1 )",
      "clientId": "client-1", "scid": "client-1"})json");
  }
  static Json session(const std::string& id) { return Json{{"id", id}, {"referral", {{"source", "direct"}}}}; }
};

// One continuous story: each step relies on the ids and times left by the one before, so inserting
// a report shifts every later event number.
TEST_F(SpoorixRecordsTest, GoldenTrackingInitEventGoalAndExperiment) {
  KXSpoorix::createTrackingInitWithPageType(std::string("dashboard"), std::string("dashboard"));
  // Kept apart because the event, the goal and the experiment must all repeat this page object
  // unchanged.
  const Json firstPage = Json::parse(R"({
    "app": "ios-mobile-merchant", "channel": "main", "country": "US", "id": "page-1",
    "suiteVersion": "2.0.2", "type": "dashboard", "url": "dashboard", "firstInstall": 1, "pageSequence": 1})");
  // The start made session-1; the first page view after setting the renewal starts session-2.
  EXPECT_EQ(sink_->last(), (Json{{"event_client_timestamp", "2017-03-01T09:05:07.042Z"},
                                 {"event_id", "event-1"},
                                 {"event_name", "tracking-init"},
                                 {"page", firstPage},
                                 {"user", user()},
                                 {"session", session("session-2")}}));

  // Moves the time from 09:05:07.042 to 09:05:08.542. The next three reports follow without
  // another advance and so share that timestamp.
  foundation::RunLoop::main().advance(1.5);
  // The third argument names the first widget, which also takes the data, the position and the
  // type; the second argument becomes a widget of its own, with nothing but a name. The event's
  // inner id repeats event_id.
  KXSpoorix::createEventWithEventType(std::string("click"), std::string("voucher_list"),
                                      std::string("code_searched"), Json{{"filter", "today"}}, 3,
                                      std::string("button"));
  EXPECT_EQ(sink_->last(), metrics_test::merged(Json::parse(R"({
    "event_client_timestamp": "2017-03-01T09:05:08.542Z", "event_id": "event-2", "event_name": "spoorix",
    "type": "event",
    "event": {"id": "event-2", "type": "click", "widgets": [
      {"name": "code_searched", "data": {"filter": "today"}, "position": 3, "type": "button", "typePosition": 0},
      {"name": "voucher_list"}]}})"), Json{{"page", firstPage}, {"user", user()}, {"session", session("session-2")}}));

  // The order number goes in as the number 123 and comes out as the text "123", while quantity and
  // value stay numbers. The empty arguments leave no null members in the record.
  KXSpoorix::createPurchaseGoalWithDealID(std::string("deal-1"), std::nullopt, Json(123), std::nullopt,
                                          std::string("option-1"), Json(2), Json(1999));
  EXPECT_EQ(sink_->last(), metrics_test::merged(Json::parse(R"({
    "event_client_timestamp": "2017-03-01T09:05:08.542Z", "channel": "main", "country": "US",
    "event_name": "interaction-goal-purchase", "event_id": "event-3", "dealUuid": "deal-1", "orderId": "123",
    "pledgeId": "option-1", "quantity": 2, "type": "purchase", "value": 1999})"), Json{{"page", firstPage}, {"user", user()}, {"session", session("session-2")}}));

  KXSpoorix::createVelloxExperimentEvent(std::string("new_login"), std::string("new_login"), std::string("B"), 7);
  EXPECT_EQ(sink_->last(), metrics_test::merged(Json::parse(R"({
    "event_client_timestamp": "2017-03-01T09:05:08.542Z", "event_name": "vellox-experiment",
    "event_id": "event-4", "experiment": "new_login", "layer": "new_login", "variant": "B", "bucket": 7})"), Json{{"page", firstPage}, {"user", user()}, {"session", session("session-2")}}));

  // The second page names the first as parent and the last event (not the goal or experiment).
  foundation::RunLoop::main().advance(10);
  // Goal and experiment used up event-3 and event-4, yet parentEventId is event-2. Pages count
  // separately from events, so this one is page-2.
  KXSpoorix::createTrackingInitWithPageType(std::string("deal_details"), std::string("deal_details"));
  EXPECT_EQ(sink_->last()["page"], Json::parse(R"({
    "app": "ios-mobile-merchant", "channel": "main", "country": "US", "id": "page-2",
    "parentPageId": "page-1", "parentPageUrl": "dashboard", "parentEventId": "event-2",
    "suiteVersion": "2.0.2", "type": "deal_details", "url": "deal_details", "firstInstall": 1,
    "pageSequence": 2})"));
  // Only 11.5 seconds lie between the two page views, far below the limit of 300, so the session
  // stays.
  EXPECT_EQ(sink_->last()["session"], session("session-2"));
}

// Without a page view the page member is absent, not null. An absent content name likewise removes
// only the name of the first widget; its position and typePosition remain, and the second widget
// is still written.
TEST_F(SpoorixRecordsTest, EventBeforeAnyPageHasNoPageAndPushEventsHaveNoContentName) {
  KXSpoorix::createEventWithEventType(std::string("push_shown"), std::string("booking_push"), std::nullopt,
                                      std::nullopt, 0, std::nullopt);
  const Json record = sink_->last();
  EXPECT_FALSE(record.contains("page"));
  EXPECT_EQ(record["event"], Json::parse(R"({"id": "event-1", "type": "push_shown", "widgets": [
    {"position": 0, "typePosition": 0}, {"name": "booking_push"}]})"));
}

// Only an absent prefix drops the dash. A prefix that is present but empty still gets it, giving
// "-tracking-init". A new prefix takes effect with the next record, without a restart.
TEST_F(SpoorixRecordsTest, PrefixedEventNames) {
  const struct {
    std::optional<std::string> prefix;
    std::string expected;
  } cases[] = {{std::nullopt, "tracking-init"}, {"DEBUG", "DEBUG-tracking-init"}, {"", "-tracking-init"}};
  for (const auto& c : cases) {
    KXMetrics::updatePrefix(c.prefix);
    KXSpoorix::createTrackingInitWithPageType(std::string("p"), std::string("p"));
    EXPECT_EQ(sink_->last()["event_name"], c.expected);
  }
}

TEST_F(SpoorixRecordsTest, SessionRenewsOnlyAfterMoreThanTheTimeOut) {
  auto& loop = foundation::RunLoop::main();
  KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
  const Json first = sink_->last()["session"]["id"];
  // The limit itself doesn't renew: 300 keeps the session, 301 replaces it. Each gap counts from
  // the previous page view, not from the start of the session, so 299 and then 300 seconds, 599 in
  // all, still keep it.
  const struct {
    double gap;
    bool renewed;
  } steps[] = {{299, false}, {300, false}, {301, true}, {10, false}};
  Json current = first;
  for (const auto& step : steps) {
    // The event comes after the wait and just before the page view. If events moved the stored
    // time, the page view would see a gap of zero and the step of 301 would not renew.
    loop.advance(step.gap);
    // Events neither renew nor move the time of the last page view.
    KXSpoorix::createEventWithEventType(std::string("click"), std::string("w"), std::string("c"), std::nullopt, 0,
                                        std::nullopt);
    KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
    const Json id = sink_->last()["session"]["id"];
    EXPECT_EQ(id != current, step.renewed) << "gap " << step.gap;
    current = id;
  }
}

// The gap between page views is measured on the monotonic clock: a step of the wall clock
// between them (an NTP correction, a resume) neither renews the session nor keeps it.
TEST_F(SpoorixRecordsTest, AWallClockStepNeitherRenewsNorKeepsTheSession) {
  auto& loop = foundation::RunLoop::main();
  // The first two rows give the opposite result if wall time is used: +600 with a gap of 10 looks
  // like 610 seconds and would renew, while -600 with 301 looks like -299 and would keep the
  // session.
  const struct {
    double wallStep;
    double gap;
    bool renewed;
  } steps[] = {{600, 10, false}, {-600, 301, true}, {-3600, 10, false}, {3600, 301, true}};
  KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
  Json current = sink_->last()["session"]["id"];
  for (const auto& step : steps) {
    loop.stepWallClock(step.wallStep);
    loop.advance(step.gap);
    KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
    const Json id = sink_->last()["session"]["id"];
    EXPECT_EQ(id != current, step.renewed) << "wall step " << step.wallStep << ", gap " << step.gap;
    current = id;
  }
}

TEST_F(SpoorixRecordsTest, UserObjectCarriesIdsOnlyWhenLoggedIn) {
  // A merchant id alone doesn't log anyone in. It is remembered, though, and appears once a user
  // id arrives, without being set again.
  KXSpoorix::updateUserStatusWithMerchantID(std::string("m-1"));
  KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
  Json user = sink_->last()["user"];
  EXPECT_EQ(user["loggedIn"], false);
  EXPECT_FALSE(user.contains("consumerId"));
  EXPECT_FALSE(user.contains("merchantId"));

  // The user id is what turns loggedIn to true and lets the ids into the record.
  KXSpoorix::updateUserStatusWithUserID(std::string("u-1"));
  KXSpoorix::updateUserStatusWithUserPermalink(std::string("pizza-place"));
  KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
  user = sink_->last()["user"];
  EXPECT_EQ(user["loggedIn"], true);
  EXPECT_EQ(user["consumerId"], "u-1");
  EXPECT_EQ(user["permalink"], "pizza-place");
  EXPECT_EQ(user["merchantId"], "m-1");
}

TEST_F(SpoorixRecordsTest, CarrierPartOfTheUserAgent) {
  KXDeviceFacts facts = metrics_test::fixedDeviceFacts();
  // Set after the library has started, so the user agent must follow the current facts and not
  // those at the start. The name is joined with "; " after the blank that otherwise ends the text.
  facts.carrierName = [] { return std::string("Brightwave Mobile"); };
  KXDeviceFacts::setCurrent(facts);
  KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
  EXPECT_EQ(sink_->last()["user"]["userAgent"], "ios-mobile-merchant/3.4.1-210 (iOS 10.2; iPhone9,1 ; Brightwave Mobile)");
}

// Device facts are read once per change of providers, not once per record; the user object
// follows every change of the user.
TEST_F(SpoorixRecordsTest, DeviceFactsAreReadOncePerChange) {
  // The counter is shared by pointer because the provider is copied along with the facts: every
  // copy must add to the same number, and the number must live as long as the last copy.
  auto reads = std::make_shared<std::atomic<int>>(0);
  KXDeviceFacts facts = metrics_test::fixedDeviceFacts();
  facts.systemVersion = [reads] {
    ++*reads;
    return std::string("10.2");
  };
  KXDeviceFacts::setCurrent(facts);
  // Ten records in all, both page views and events, for a single read.
  for (int i = 0; i < 5; ++i) {
    KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
    KXSpoorix::createEventWithEventType(std::string("click"), std::string("w"), std::string("c"), std::nullopt, 0,
                                        std::nullopt);
  }
  EXPECT_EQ(reads->load(), 1);
  EXPECT_EQ(sink_->last()["user"]["osVersion"], "10.2");

  // Uses the same counter, so the expected total below is 2: one read for each set of providers.
  // The user update in between must not cause a third.
  facts.systemVersion = [reads] {
    ++*reads;
    return std::string("11.0");
  };
  KXDeviceFacts::setCurrent(facts);
  KXSpoorix::updateUserStatusWithUserID(std::string("u-2"));
  KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
  EXPECT_EQ(reads->load(), 2);
  EXPECT_EQ(sink_->last()["user"]["osVersion"], "11.0");
  EXPECT_EQ(sink_->last()["user"]["userAgent"], "ios-mobile-merchant/3.4.1-210 (iOS 11.0; iPhone9,1 )");
  EXPECT_EQ(sink_->last()["user"]["consumerId"], "u-2");
  // Clearing the user id logs the user out again, and the next record must show it rather than a
  // user object kept from before.
  KXSpoorix::updateUserStatusWithUserID(std::nullopt);
  KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
  EXPECT_EQ(sink_->last()["user"]["loggedIn"], false);
}

TEST_F(SpoorixRecordsTest, IncompleteReportsWriteNothing) {
  // A page view needs both its arguments, and a purchase goal needs its value, the last argument;
  // with one of them absent the whole record is dropped instead of being written in part.
  KXSpoorix::createTrackingInitWithPageType(std::nullopt, std::string("a"));
  KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::nullopt);
  KXSpoorix::createPurchaseGoalWithDealID(std::string("deal-1"), std::nullopt, Json("o-1"), std::nullopt,
                                          std::string("option-1"), Json(1), std::nullopt);
  EXPECT_EQ(sink_->count(), 0u);
  // The page sequence did not move.
  KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
  // Numbering from 1 shows that the rejected page views were turned away before the page counter
  // moved, so dropped reports leave no gaps.
  EXPECT_EQ(sink_->last()["page"]["pageSequence"], 1);
}

// Uses the base fixture directly, since the tests must decide themselves when, and how often, the
// library starts.
TEST_F(MetricsTest, StartCounterGrowsPerLaunch) {
  makeFacade();
  KXSpoorix::startSpoorixWithAppName("app", "1-1", "c", "p");
  KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
  EXPECT_EQ(sink_->last()["page"]["firstInstall"], 1);
  EXPECT_EQ(sink_->last()["user"]["appStartCount"], 1);

  // A new facade stands for a new process, while the user defaults carry over. The counter
  // therefore goes from 1 to 2, and firstInstall, which is 1 only on the first launch, drops to 0.
  makeFacade();  // the next launch
  KXSpoorix::startSpoorixWithAppName("app", "1-1", "c", "p");
  KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
  EXPECT_EQ(sink_->last()["page"]["firstInstall"], 0);
  EXPECT_EQ(sink_->last()["user"]["appStartCount"], 2);
  // Pins the key exactly as spelled. The count is found again only under this text, so a changed
  // spelling would make an existing installation look like a first launch.
  EXPECT_EQ(foundation::UserDefaults::standard().integer("fisrtInstallKeyForUserDefaults_v1.0"), 2);
}

// There is no facade here at all. Reports must return quietly, and the queries must answer with
// null or an empty optional instead of creating an instance on demand.
TEST_F(MetricsTest, ReportsBeforeTheLibraryStartsAreDropped) {
  KXSpoorix::createTrackingInitWithPageType(std::string("a"), std::string("a"));
  KXSpoorix::createEventWithEventType(std::string("click"), std::string("w"), std::string("c"), std::nullopt, 0,
                                      std::nullopt);
  KXSplunk::recordLogWithMessage(std::string("m"), std::string("Info"), std::nullopt, std::nullopt);
  KXNetworkPerformance::openNetworkPerformaceLog({"https://h/p", "GET"}, "r1");
  EXPECT_EQ(KXSpoorix::sharedInstance(), nullptr);
  EXPECT_EQ(KXMetrics::currentSessionID(), std::nullopt);
  EXPECT_EQ(KXSpoorix::createImpression(), std::nullopt);
}

TEST(KXSpoorixDictionaryTest, StoresOnlyPresentValues) {
  KXSpoorixDictionary dictionary;
  // An absent optional and a null Json are both ignored, so neither removes nor replaces the "v"
  // stored first. Setting an empty value is therefore no way to delete a key.
  dictionary.setObject(std::string("v"), "k");
  dictionary.setObject(std::optional<std::string>(), "k");
  dictionary.setObject(Json(), "k");
  EXPECT_EQ(dictionary.objectForKey("k"), Json("v"));

  KXSpoorixDictionary nested;
  nested.setObject(1, "n");
  dictionary.setObject(nested, "nested");
  dictionary.setObject(std::vector<KXSpoorixDictionary>{nested, nested}, "list");
  EXPECT_EQ(dictionary.unmutableCopy(),
            Json::parse(R"({"k": "v", "nested": {"n": 1}, "list": [{"n": 1}, {"n": 1}]})"));

  // A nested map comes back as a copy.
  auto copy = dictionary.dictionaryForKey("nested");
  ASSERT_TRUE(copy);
  // Changes the copy only; the stored map keeps n = 1. To change a nested map, a caller has to set
  // the edited copy again.
  copy->setObject(2, "n");
  EXPECT_EQ(dictionary.objectForKey("nested"), Json::parse(R"({"n": 1})"));

  auto parsed = KXSpoorixDictionary::dictionaryFromJSONData(std::string(R"({"a": null, "b": 1})"));
  ASSERT_TRUE(parsed);
  // A null in parsed JSON counts as absent for this lookup.
  EXPECT_EQ(parsed->objectForKeyWithValidation("a"), std::nullopt);
  EXPECT_EQ(parsed->objectForKeys({"b", "a"}), Json(1));
  // An array at the top is valid JSON but not a dictionary, and "{" is not JSON at all; both end
  // in an empty optional, not an exception.
  EXPECT_EQ(KXSpoorixDictionary::dictionaryFromJSONData(std::string("[1]")), std::nullopt);
  EXPECT_EQ(KXSpoorixDictionary::dictionaryFromJSONData(std::string("{")), std::nullopt);
  // The round trip covers a plain value, a nested map and a list of maps, since the dictionary
  // holds all three by now.
  EXPECT_EQ(KXSpoorixDictionary::initWithCoder(dictionary.encodeWithCoder()), dictionary);
}

TEST(RFC3339Test, FormatsAndParsesOnlyTheMillisecondForm) {
  const auto date = NSDateRFC339Representation::RFC3339DateFromString("2017-03-01T09:05:07.042Z");
  ASSERT_TRUE(date);
  EXPECT_EQ(NSDateRFC339Representation::RFC3339DateStringFromDate(*date), "2017-03-01T09:05:07.042Z");
  // A double near 1.5e9 has steps of about 2.4e-7, so .042 can't be held exactly. The comparison
  // allows a few steps, and formatting must still give 042, not 041.
  EXPECT_NEAR(date->timeIntervalSince1970(), 1488359107.042, 1e-6);
  // Each text breaks one rule: no milliseconds, a blank instead of the T, 29 February in a year
  // that isn't a leap year, hour 24, no Z.
  for (const char* bad : {"2017-03-01T09:05:07Z", "2017-03-01 09:05:07.042Z", "2017-02-29T09:05:07.042Z",
                          "2017-03-01T24:05:07.042Z", "2017-03-01T09:05:07.042"}) {
    EXPECT_EQ(NSDateRFC339Representation::RFC3339DateFromString(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(NSDateRFC339Representation::RFC3339DateStringFromDate(foundation::Date::fromTimeIntervalSince1970(0)),
            "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(NSDateRFC339Representation::RFC3339DateStringFromDate(
                foundation::Date::fromTimeIntervalSince1970(951782400.999)),  // leap day 2000
            "2000-02-29T00:00:00.999Z");
  // Before 1970, and years beyond four digits, as the C library writes them.
  const struct {
    // Times before 1970 round down to the second: -0.001 is second -1 plus 999 milliseconds.
    // Padding the year to four characters counts the minus sign, so year -1 becomes "-001". It
    // starts 731 days before year 1, because year 0 exists in this calendar and has 366 days.
    double unixSeconds;
    const char* text;
  } edges[] = {
      {-0.001, "1969-12-31T23:59:59.999Z"},
      {-62135596800.0, "0001-01-01T00:00:00.000Z"},
      {253402300799.5, "9999-12-31T23:59:59.500Z"},
      {253402300800.0, "10000-01-01T00:00:00.000Z"},
      {-62198755200.0, "-001-01-01T00:00:00.000Z"},
  };
  for (const auto& edge : edges) {
    const auto date = foundation::Date::fromTimeIntervalSince1970(edge.unixSeconds);
    EXPECT_EQ(NSDateRFC339Representation::RFC3339DateStringFromDate(date), edge.text) << edge.unixSeconds;
    // The overload that takes the caller's buffer must give the same text. The buffer needs room
    // beyond the usual 24 characters, since the year 10000 already takes 25.
    std::array<char, 48> buffer;
    EXPECT_EQ(NSDateRFC339Representation::RFC3339DateStringFromDate(date, buffer), edge.text) << edge.unixSeconds;
  }
}

}  // namespace
