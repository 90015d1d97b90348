/*
 * Checks how the impact report client turns the best-of performance answer into a report with
 * items and links it to the merchant or to a stored deal. The two fixture helpers fetch a report
 * for all deals or for one deal and wait for the completion before they return. The tests follow a
 * report from the request's query through its items and links to its removal, when a later answer
 * takes its place. Since reports and items are counted over the whole store, the order of the
 * calls within a test matters.
 */
#include <gtest/gtest.h>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVEMEAImpactReportAPIClient.h"
#include "Source/backend/KVImpactReportAPIClient.h"
#include "Source/backend/KVUSImpactReportAPIClient.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVImpactReport.h"
#include "Source/backend/model/KVImpactReportItem.h"
#include "Source/backend/model/KVMerchant.h"
#include "tests/Source/backend/clients_deals_growth/ClientTestSupport.h"

namespace {

using foundation::Json;

// Both kinds of report use this path; the deal_ids parameter alone sets a report for one deal
// apart from one for all.
const std::string kBestOfPath = std::string("v2/merchants/") + kUSMerchantUUID + "/deals/performance/bestof";
constexpr const char* kImpactPastryBox = "a1f4c2d0-5b7e-4c11-9d3a-000000000101";
constexpr const char* kCroissantClub = "a1f4c2d0-5b7e-4c11-9d3a-000000000107";

// Builds one metric for a canned answer. The kolvane channel is left without a count on purpose,
// to show that it maps to no value and not to 0. The parts needn't add up to the count: metric(15)
// has channels of 1 and 2 and platforms of 3, 4 and 5. With withPlatforms false the platforms are
// missing altogether, which makes the client drop the entry.
Json metric(int count, bool withPlatforms = true) {
  Json object = {{"count", count},
                 {"channels", {{"facebook", {{"count", 1}}}, {"google", {{"count", 2}}}, {"kolvane", Json::object()}}}};
  if (withPlatforms) object["platforms"] = {{"email", {{"count", 3}}}, {"mobile", {{"count", 4}}}, {"web", {{"count", 5}}}};
  return object;
}

class ImpactReportClientTest : public ClientFamilyTest {
 protected:
  Outcome<std::shared_ptr<KVImpactReport>> allDeals() {
    Outcome<std::shared_ptr<KVImpactReport>> outcome;
    KVAPI::impactReportClient()->getReportForAllDealsWithCompletion([&](const auto& report, const auto& error) {
      ++outcome.calls;
      // The pointer is copied as it comes, so a failed call leaves a null result that a test must
      // check before using the report.
      outcome.result = report;
      outcome.error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  }
  Outcome<std::shared_ptr<KVImpactReport>> oneDeal(const std::string& deal) {
    Outcome<std::shared_ptr<KVImpactReport>> outcome;
    KVAPI::impactReportClient()->getReportForDealWithId(deal, [&](const auto& report, const auto& error) {
      ++outcome.calls;
      outcome.result = report;
      outcome.error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  }
};

TEST_F(ImpactReportClientTest, AllDealsReportIsLinkedToTheMerchant) {
  logInUS();
  const auto outcome = allDeals();
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const auto request = onlyRequest("GET", kBestOfPath);
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"show"}));
  EXPECT_EQ(request.queryValue("show"), "impressions,clicks");

  const auto& report = outcome.result;
  ASSERT_TRUE(report->merchant());
  EXPECT_EQ(report->merchant()->identifier(), "10001");
  // A report over all deals hangs on the merchant alone; the one-deal report below is the reverse,
  // with a deal and no merchant.
  EXPECT_FALSE(report->deal());
  EXPECT_EQ(report->items().size(), 6u);
  const auto month = report->impressions30Days();
  ASSERT_TRUE(month);
  // Three deals with figures: (1240 + 610 + 180) a day over 30 days.
  EXPECT_EQ(month->totalCount(), 60900);
  // Channels and platforms are two separate splits of the same impressions, so each sum must give
  // the full 60900 by itself.
  EXPECT_EQ(month->facebookValue() + month->googleValue() + month->kolvaneValue(), 60900);
  EXPECT_EQ(month->emailValue() + month->mobileValue() + month->webValue(), 60900);
  ASSERT_TRUE(report->clicksYesterday());
  EXPECT_EQ(report->clicksYesterday()->totalCount(), 165);
  EXPECT_EQ(report->clicksYesterday()->reportType(), "clicks");
  ASSERT_TRUE(month->from());
  ASSERT_TRUE(month->to());
  // The period ends one second before midnight, so 30 days span 30 * 86400 - 1 = 2591999 seconds.
  EXPECT_NEAR(month->to()->timeIntervalSince(*month->from()), 30 * 86400.0 - 1, 0.5);
  EXPECT_FALSE(report->isEmptyReport());
}

TEST_F(ImpactReportClientTest, OneDealReportIsLinkedToTheStoredDeal) {
  logInUS();
  // The deal has to be in the store before the call, because the report is linked to a deal that
  // is already there and none is created for it.
  auto deal = KVDeal::createEntity();
  deal->setIdentifier(std::string(kCroissantClub));
  auto outcome = oneDeal(kCroissantClub);
  ASSERT_FALSE(outcome.error);
  const auto request = onlyRequest("GET", kBestOfPath);
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"deal_ids", "show"}));
  EXPECT_EQ(request.queryValue("deal_ids"), kCroissantClub);
  EXPECT_EQ(outcome.result->deal(), deal);
  EXPECT_EQ(deal->impactReport(), outcome.result);
  EXPECT_FALSE(outcome.result->merchant());
  // 1260 impressions in seven days are 180 a day.
  EXPECT_EQ(outcome.result->impressions7Days()->totalCount(), 1260);

  // A deal that is not stored: the report comes without one.
  outcome = oneDeal(kImpactPastryBox);
  ASSERT_TRUE(outcome.result);
  // The report itself still arrives with no error in place of it; just the link is empty.
  EXPECT_FALSE(outcome.result->deal());
  // Each answer is a report of its own.
  EXPECT_EQ(KVImpactReport::findAll().size(), 2u);
  // Two reports with six items each.
  EXPECT_EQ(KVImpactReportItem::findAll().size(), 12u);
}

TEST_F(ImpactReportClientTest, EachAnswerReplacesTheEarlierReportOfItsMerchantOrDeal) {
  logInUS();
  auto deal = KVDeal::createEntity();
  deal->setIdentifier(std::string(kCroissantClub));
  // Opening the reports again and again (the dashboard's card, the report screen, a deal's report)
  // keeps one report per merchant and per deal, not one per answer.
  std::shared_ptr<KVImpactReport> merchantReport, dealReport;
  // Three rounds, so that replacing is checked twice: in the first round there is no earlier
  // report and both checks for deletion are skipped.
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    const auto all = allDeals();
    ASSERT_TRUE(all.result);
    const auto one = oneDeal(kCroissantClub);
    ASSERT_TRUE(one.result);
    // The test still holds the earlier report through its shared pointer, so the object outlives
    // its removal from the store and can be asked whether it was deleted.
    if (merchantReport) {
      EXPECT_TRUE(merchantReport->isDeleted());
    }
    if (dealReport) {
      EXPECT_TRUE(dealReport->isDeleted());
    }
    merchantReport = all.result;
    dealReport = one.result;
    EXPECT_FALSE(merchantReport->isDeleted());
    // The merchant must point to the newest report; a link left on the deleted one would show old
    // figures.
    EXPECT_EQ(merchantReport->merchant()->impactReport(), merchantReport);
    EXPECT_EQ(deal->impactReport(), dealReport);
    EXPECT_EQ(KVImpactReport::findAll().size(), 2u);
    // The count stays at 12 because the items of a replaced report go with it; if they stayed
    // behind, the second round would end with 24.
    EXPECT_EQ(KVImpactReportItem::findAll().size(), 12u);
  }
  // A report that no merchant or deal holds (its deal is not stored) went to its caller; the next
  // answer removes it.
  const auto unlinked = oneDeal(kImpactPastryBox);
  ASSERT_TRUE(unlinked.result);
  // Three reports now: the merchant's, the stored deal's and the one without a link.
  EXPECT_EQ(KVImpactReport::findAll().size(), 3u);
  ASSERT_TRUE(allDeals().result);
  EXPECT_TRUE(unlinked.result->isDeleted());
  // The new merchant report replaced the old one and the unlinked report went too, while the
  // stored deal's report was left alone.
  EXPECT_EQ(KVImpactReport::findAll().size(), 2u);
  EXPECT_EQ(KVImpactReportItem::findAll().size(), 12u);
}

TEST_F(ImpactReportClientTest, ItemMapping) {
  logInUS();
  // Four entries give two items. The first has both metrics and becomes an impressions item; the
  // second has clicks without platforms and is dropped; the third has no metric and is dropped;
  // the fourth becomes a clicks item for 30 days.
  answerOnce("GET", kBestOfPath,
             {{"best_of_deal_performances",
               Json::array({{{"aggregation", "last_7_days"},
                             {"from", "2026-02-01T00:00:00.000Z"},
                             {"to", "2026-02-07T23:59:59.000Z"},
                             {"impressions", metric(15)},
                             {"clicks", metric(3)}},
                            {{"aggregation", "yesterday"}, {"clicks", metric(2, false)}},
                            {{"aggregation", "yesterday"}},
                            {{"aggregation", "last_30_days"}, {"clicks", metric(9)}}})}});
  const auto outcome = allDeals();
  ASSERT_FALSE(outcome.error);
  const auto& report = outcome.result;
  ASSERT_EQ(report->items().size(), 2u);
  const auto week = report->impressions7Days();
  ASSERT_TRUE(week);
  EXPECT_FALSE(report->clicks7Days());  // both metrics: impressions only
  EXPECT_EQ(week->totalCount(), 15);
  EXPECT_EQ(week->facebook(), 1);
  EXPECT_EQ(week->google(), 2);
  EXPECT_FALSE(week->kolvane());  // no count under that channel
  EXPECT_EQ(week->email(), 3);
  EXPECT_EQ(week->mobile(), 4);
  EXPECT_EQ(week->web(), 5);
  // The times are read as UTC, and the milliseconds of the answer don't show in the description.
  EXPECT_EQ(week->from()->description(), "2026-02-01 00:00:00 +0000");
  EXPECT_EQ(week->to()->description(), "2026-02-07 23:59:59 +0000");
  EXPECT_TRUE(report->clicks30Days());
  EXPECT_FALSE(report->clicksYesterday());

  // An object without the performances still gives a report, one that says it is empty. A missing
  // body gives no report and error 1000, so callers can tell no figures from no answer.
  answerOnce("GET", kBestOfPath, Json::object());
  const auto empty = allDeals();
  ASSERT_TRUE(empty.result);
  EXPECT_TRUE(empty.result->isEmptyReport());
  answerOnceWithoutBody("GET", kBestOfPath);
  const auto failed = allDeals();
  EXPECT_FALSE(failed.result);
  EXPECT_EQ(failed.code(), 1000);
}

TEST_F(ImpactReportClientTest, EmeaPathCarriesTheCountry) {
  logInEMEA();
  const auto outcome = oneDeal("c3f6e4f2-7d90-4e33-9f5c-000000002101");
  ASSERT_FALSE(outcome.error);
  onlyRequest("GET", std::string("v2/DE/merchants/") + kEMEAMerchantUUID + "/deals/performance/bestof");
  EXPECT_EQ(outcome.result->items().size(), 6u);
  // Logging in for EMEA decides which client KVAPI hands out.
  EXPECT_TRUE(std::dynamic_pointer_cast<KVEMEAImpactReportAPIClient>(KVAPI::impactReportClient()));
  EXPECT_TRUE(std::dynamic_pointer_cast<KVUSImpactReportAPIClient>(KVImpactReportAPIClient::APIClientForPlatform(0)));
  // Platform 0 gives the US client; a number with no client, such as 2, gives null.
  EXPECT_FALSE(KVImpactReportAPIClient::APIClientForPlatform(2));
}

}  // namespace
