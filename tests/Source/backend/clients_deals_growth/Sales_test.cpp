/*
 * Checks how the sales client turns a span of time into a request and the answer into stored
 * KVSaleSummary objects. The US client sends local calendar days, the EMEA client sends UTC
 * instants, and a successful US answer replaces the whole stored set while a failed one leaves it
 * alone. The fixture fixes the system time zone before any date is built, and both the dates of
 * the tests and the days the client derives from them depend on that.
 */
#include <gtest/gtest.h>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVEMEASalesAPIClient.h"
#include "Source/backend/KVSalesAPIClient.h"
#include "Source/backend/KVUSSalesAPIClient.h"
#include "Source/backend/model/KVSaleSummary.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TimeZone.h"
#include "tests/Source/backend/clients_deals_growth/ClientTestSupport.h"

namespace {

using foundation::Date;
using foundation::Json;
using Summaries = KVSalesAPIClient::Summaries;

const std::string kUSSalesPath = std::string("v2/merchants/") + kUSMerchantUUID + "/deal_sales_summary";
const std::string kEMEASalesPath = std::string("v2/DE/merchants/") + kEMEAMerchantId + "/redemption_history.json";

// Sales are read in the merchant's calendar: Chicago here, so that a local day and a UTC day differ.
class SalesClientTest : public ClientFamilyTest {
 protected:
  void SetUp() override {
    ClientFamilyTest::SetUp();
    foundation::TimeZone::setSystem(std::string("America/Chicago"));
  }
  void TearDown() override {
    // The zone is set for the whole process, so it has to be given back or later tests would run
    // in Chicago time too.
    foundation::TimeZone::setSystem(std::nullopt);
    ClientFamilyTest::TearDown();
  }

  Outcome<Summaries> dailySales(Date from, Date to) {
    Outcome<Summaries> outcome;
    auto task = KVAPI::salesClient()->getDailySalesSummaryFrom(from, to, [&](const auto& summaries, const auto& error) {
      ++outcome.calls;
      // A failure leaves the list empty, so the error has to be read along with it.
      if (summaries) outcome.result = *summaries;
      outcome.error = error;
    });
    EXPECT_TRUE(task);
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  }
  // Local time in Chicago.
  static Date chicago(int year, int month, int day, int hour, int minute) {
    // The calendar takes the system zone that SetUp has set; 8:00 on 2 March therefore means 14:00
    // UTC.
    foundation::DateComponents parts;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    parts.hour = hour;
    parts.minute = minute;
    parts.second = 0;
    return *foundation::Calendar::current().date(parts);
  }
  static std::string localDay(Date date) {
    return foundation::DateFormatter("yyyy-MM-dd", foundation::Locale::posix(), foundation::TimeZone::system()).string(date);
  }
};

TEST_F(SalesClientTest, UsWeekInLocalDaysReplacesTheStoredSet) {
  logInUS();
  // Monday 2026-03-02 08:00 to Sunday 2026-03-08 22:30 in Chicago (Monday 4:30 UTC after it).
  const auto week = dailySales(chicago(2026, 3, 2, 8, 0), chicago(2026, 3, 8, 22, 30));
  ASSERT_FALSE(week.error);
  const auto request = onlyRequest("GET", kUSSalesPath);
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"aggregate_by", "end_date", "filter_type", "start_date"}));
  EXPECT_EQ(request.queryValue("aggregate_by"), "daily");
  EXPECT_EQ(request.queryValue("filter_type"), "all");
  // The end instant is already 9 March in UTC. If the days were written in UTC, end_date would
  // read 2026-03-09 and the week would have eight days.
  EXPECT_EQ(request.queryValue("start_date"), "2026-03-02");
  EXPECT_EQ(request.queryValue("end_date"), "2026-03-08");
  // Both ends count: the 2nd to the 8th makes seven days.
  ASSERT_EQ(week.result.size(), 7u);
  EXPECT_EQ(localDay(*week.result.front()->date()), "2026-03-02");
  EXPECT_EQ(week.result.front()->date(), chicago(2026, 3, 2, 0, 0));  // the local day's start
  EXPECT_EQ(localDay(*week.result.back()->date()), "2026-03-08");
  EXPECT_EQ(KVSaleSummary::findAll().size(), 7u);

  // A month afterwards: only the month is kept.
  const auto month = dailySales(chicago(2026, 2, 7, 12, 0), chicago(2026, 3, 8, 12, 0));
  ASSERT_FALSE(month.error);
  // 7 to 28 February gives 22 days and 1 to 8 March gives 8, together 30. The week before lies
  // partly inside this span, and had its objects been kept the store would hold 37.
  EXPECT_EQ(month.result.size(), 30u);
  EXPECT_EQ(KVSaleSummary::findAll().size(), 30u);
}

TEST_F(SalesClientTest, EmeaSendsInstantsInUtcAndReadsRedemptions) {
  logInEMEA();
  const auto outcome = dailySales(chicago(2026, 3, 2, 8, 0), chicago(2026, 3, 4, 20, 0));
  ASSERT_FALSE(outcome.error);
  const auto request = onlyRequest("GET", kEMEASalesPath);
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"fromDate", "toDate"}));
  // Chicago is six hours behind UTC on these days: 8:00 becomes 14:00, and 20:00 on the 4th
  // becomes 2:00 on the 5th.
  EXPECT_EQ(request.queryValue("fromDate"), "2026-03-02T14:00:00Z");
  EXPECT_EQ(request.queryValue("toDate"), "2026-03-05T02:00:00Z");
  // The UTC days from the 2nd to the 5th.
  ASSERT_EQ(outcome.result.size(), 4u);
  std::int64_t total = 0;
  for (const auto& summary : outcome.result) total += summary->unitsValue();
  EXPECT_GT(total, 0);
}

TEST_F(SalesClientTest, MappingAndFailures) {
  logInUS();
  // No row is dropped, unlike incomplete reviews. A missing quantity becomes 0, and a date that is
  // missing or written in another format leaves the summary without one.
  answerOnce("GET", kUSSalesPath,
             {{"purchasedVouchers", Json::array({{{"date", "2026-03-02"}, {"quantity", 4}},
                                                 {{"quantity", 2}},
                                                 {{"date", "2026-03-04"}},
                                                 {{"date", "03/05/2026"}, {"quantity", 1}}})}});
  const auto outcome = dailySales(chicago(2026, 3, 2, 0, 0), chicago(2026, 3, 5, 0, 0));
  ASSERT_EQ(outcome.result.size(), 4u);
  EXPECT_EQ(outcome.result[0]->units(), 4);
  EXPECT_FALSE(outcome.result[1]->date());
  EXPECT_EQ(outcome.result[2]->units(), 0);
  EXPECT_FALSE(outcome.result[3]->date());

  // A failed request leaves the stored days.
  sandbox().script("GET", kUSSalesPath, sandbox::Fault::withStatus(500));
  auto failed = dailySales(chicago(2026, 3, 2, 0, 0), chicago(2026, 3, 5, 0, 0));
  EXPECT_TRUE(failed.error);
  EXPECT_FALSE(failed.result.size());
  // The four summaries of the answer above are still there: the stored set is only replaced once a
  // usable answer has come.
  EXPECT_EQ(KVSaleSummary::findAll().size(), 4u);
  answerOnceWithoutBody("GET", kUSSalesPath);
  failed = dailySales(chicago(2026, 3, 2, 0, 0), chicago(2026, 3, 5, 0, 0));
  EXPECT_EQ(failed.code(), 1000);
  EXPECT_EQ(KVSaleSummary::findAll().size(), 4u);

  // An empty list empties the store.
  answerOnce("GET", kUSSalesPath, {{"purchasedVouchers", Json::array()}});
  const auto empty = dailySales(chicago(2026, 3, 2, 0, 0), chicago(2026, 3, 5, 0, 0));
  EXPECT_FALSE(empty.error);
  EXPECT_TRUE(empty.result.empty());
  EXPECT_TRUE(KVSaleSummary::findAll().empty());
}

TEST_F(SalesClientTest, TestResponseHasOneElementPerDay) {
  KVUSSalesAPIClient client;
  const auto sameDay = client.testResponseFrom(chicago(2026, 3, 2, 8, 0), chicago(2026, 3, 2, 20, 0));
  ASSERT_TRUE(sameDay.find("purchasedVouchers"));
  EXPECT_EQ(sameDay.find("purchasedVouchers")->asArray()->size(), 1u);
  // Only 2 days and 23 hours lie between the two instants, yet they touch four calendar days, the
  // 2nd to the 5th, and each gets an element.
  const auto threeDays = client.testResponseFrom(chicago(2026, 3, 2, 8, 0), chicago(2026, 3, 5, 7, 0));
  const auto* days = threeDays.find("purchasedVouchers")->asArray();
  ASSERT_EQ(days->size(), 4u);
  // The last element carries the end instant itself, 7:00, and not the 8:00 of the start.
  EXPECT_EQ(*days->back().find("date")->asDate(), chicago(2026, 3, 5, 7, 0));
  for (const auto& day : *days) {
    const auto quantity = day.find("quantity")->integerValue();
    EXPECT_GE(quantity, 0);
    EXPECT_LE(quantity, 999);
  }
  // The day meant is the local one. In UTC both answers would turn round: 0:00 and 23:59 on the
  // 2nd are 6:00 on the 2nd and 5:59 on the 3rd, while 23:59 and the midnight after it both fall
  // on the 3rd.
  EXPECT_TRUE(KVUSSalesAPIClient::isSameDayWithDate1(chicago(2026, 3, 2, 0, 0), chicago(2026, 3, 2, 23, 59)));
  EXPECT_FALSE(KVUSSalesAPIClient::isSameDayWithDate1(chicago(2026, 3, 2, 23, 59), chicago(2026, 3, 3, 0, 0)));
}

}  // namespace
