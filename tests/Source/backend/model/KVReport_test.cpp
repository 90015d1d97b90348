/*
 * Checks the values that reviews, dashboard figures, impact reports and messages derive from their
 * stored fields. Objects are persisted from dictionaries or created empty in the store of
 * ModelTest, linked through one side of a relation, and read back through getters and the inverse
 * side. Several tests leave fields unset on purpose, because the getters must cope with missing
 * numbers and missing items.
 */
#include "ModelTestSupport.h"

#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVImpactReport.h"
#include "Source/backend/model/KVImpactReportItem.h"
#include "Source/backend/model/KVMessage.h"
#include "Source/backend/model/KVReview.h"
#include "Source/backend/model/KVReviewReply.h"
#include "Source/backend/model/KVSaleSummary.h"

using store::Dictionary;
using store::Value;

using ReportTest = ModelTest;

TEST_F(ReportTest, ReviewPositiveIsExactAndRepliesLink) {
  EXPECT_TRUE(KVReview::persistManagedObjectWithDictionary(Dictionary{{"identifier", "1"}, {"sentimentType", "positive"}}, false)->positive());
  // The comparison is case-sensitive, so "Positive" does not count.
  EXPECT_FALSE(KVReview::persistManagedObjectWithDictionary(Dictionary{{"identifier", "2"}, {"sentimentType", "Positive"}}, false)->positive());
  auto review = KVReview::persistManagedObjectWithDictionary(
      Dictionary{{"identifier", "3"}, {"stars", 4.5}, {"isStarReview", true}, {"date", foundation::Date(10)}}, false);
  // This review has no sentimentType; its 4.5 stars alone don't make it positive.
  EXPECT_FALSE(review->positive());
  EXPECT_FLOAT_EQ(review->starsValue(), 4.5f);
  EXPECT_EQ(review->date(), foundation::Date(10));
  auto reply = KVReviewReply::persistManagedObjectWithDictionary(Dictionary{{"reply", "Thanks"}, {"isPublic", false}}, false);
  review->setReply(reply);
  EXPECT_EQ(reply->review(), review);
  EXPECT_EQ(reply->isPublic(), false);
}

TEST_F(ReportTest, DashboardUnitsSoldCountsEmptyAsZero) {
  // unitsReedemed is unset here and adds nothing: 4 + 0 = 4, and once it is set below, 4 + 2 = 6.
  auto info = KVDashboardInfo::persistManagedObjectWithDictionary(Dictionary{{"unitsUnredeemed", 4}}, false);
  EXPECT_EQ(info->unitsSoldValue(), 4);
  info->setUnitsReedemedValue(2);
  EXPECT_EQ(info->unitsSold(), 6);
  info->setRatingRecommendValue(3.5f);
  EXPECT_FLOAT_EQ(info->ratingRecommendValue(), 3.5f);
  auto day = KVSaleSummary::persistManagedObjectWithDictionary(Dictionary{{"date", foundation::Date(0)}, {"units", 3}}, false);
  EXPECT_EQ(day->unitsValue(), 3);
}

TEST_F(ReportTest, ImpactReportFindsItemsByTypeAndPeriod) {
  auto report = KVImpactReport::createEntity();
  EXPECT_TRUE(report->isEmptyReport());
  struct Item { const char* type; const char* aggregation; int total; int web; };
  // The three items cover the cases that matter for emptiness: both counts zero, web alone above
  // zero, and totalCount alone above zero.
  const Item items[] = {{"impressions", "yesterday", 0, 0}, {"impressions", "last_7_days", 0, 5},
                        {"clicks", "last_30_days", 9, 0}};
  for (const auto& i : items) {
    auto item = KVImpactReportItem::persistManagedObjectWithDictionary(
        Dictionary{{"reportType", i.type}, {"aggregation", i.aggregation}, {"totalCount", i.total}, {"web", i.web}}, false);
    report->addItemsObject(item);
  }
  // The look-up returns an item even when its counts are zero, so callers must test isEmptyReport
  // separately from null.
  ASSERT_TRUE(report->impressionsYesterday());
  EXPECT_TRUE(report->impressionsYesterday()->isEmptyReport());
  ASSERT_TRUE(report->impressions7Days());
  EXPECT_FALSE(report->impressions7Days()->isEmptyReport());  // web alone counts
  // A type and period without an item give null, not an empty item.
  EXPECT_EQ(report->impressions30Days(), nullptr);
  EXPECT_EQ(report->clicksYesterday(), nullptr);
  EXPECT_EQ(report->clicks7Days(), nullptr);
  ASSERT_TRUE(report->clicks30Days());
  EXPECT_EQ(report->clicks30Days()->totalCountValue(), 9);
  // The type is matched with its letter case, so "Clicks" misses the stored "clicks".
  EXPECT_EQ(report->reportItemWithType("Clicks", "last_30_days"), nullptr);
  // One item with a count is enough to make the whole report non-empty, although the item for
  // yesterday is empty.
  EXPECT_FALSE(report->isEmptyReport());
  EXPECT_EQ(report->clicks30Days()->report(), report);

  auto empty = KVImpactReport::createEntity();
  // Emptiness depends on the counts and not on the number of items: this report holds one item,
  // but it has no counts.
  empty->addItemsObject(KVImpactReportItem::persistManagedObjectWithDictionary(Dictionary{{"reportType", "clicks"}}, false));
  EXPECT_TRUE(empty->isEmptyReport());
}

TEST_F(ReportTest, MessagesKeepTheirTagsAndTemplate) {
  auto message = KVMessage::persistManagedObjectWithDictionary(
      Dictionary{{"identifier", "m1"}, {"subject", "Hello"}, {"content", "Body"}, {"template", "banner"},
                 {"tags", store::Array{"news", "promo"}}}, false);
  EXPECT_EQ(message->template_(), "banner");
  // The accessor ends in an underscore because template is a C++ keyword; the attribute key itself
  // stays "template".
  EXPECT_STREQ(KVMessageAttributes::template_(), "template");
  EXPECT_EQ(message->content(), "Body");
  ASSERT_TRUE(message->tags());
  EXPECT_EQ(message->tags()->asArray()->size(), 2u);
  EXPECT_EQ(KVMessage::fetchWithIdentifier("m1"), message);
}
