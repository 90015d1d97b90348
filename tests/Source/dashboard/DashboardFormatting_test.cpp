// The dashboard's display objects and the tile presenter's texts, without the network: the
// redemption, payment, review and sales groups, the placeholder copy, the sales slots of a
// period and the record of infos a tile has shown.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/model/KVSaleSummary.h"
#include "Source/backend/model/generated/KVModel.h"
#include "Source/dashboard/Data/MTDashboardBoxDO.h"
#include "Source/dashboard/Data/MTDashboardBoxTileDO.h"
#include "Source/dashboard/Data/MTDashboardDataManager.h"
#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/Module/MTDashboardTilePresenter.h"
#include "Source/dashboard/Tablet/MTRedemptionsDashboardTileViewController.h"
#include "Source/shell/NSDateAddon.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Application.h"

namespace {

using Info = MTDashboardInfoDO;

// Fixes the surroundings the display texts depend on, then lets each test build an info with one
// of the Info factories, pass it through the presenter and compare the formatted fields. The sales
// slots test leaves the presenter out and asks the data manager directly. Clock, zone, locale and
// store are shared by the whole process, so TearDown undoes each of them.
class DashboardFormattingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::RunLoop::main().useManualClock();
    // Zone and locale must be set before a date is built or a number formatted: "Mar 2, 2026" and
    // "12,500" in the expectations hold only for these two.
    foundation::TimeZone::setSystem("America/Chicago");
    foundation::Locale::setCurrent("en_US");
    // KVSaleSummary entities are created in this store. A failed assertion here keeps the test
    // body from running without one.
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
  }
  void TearDown() override {
    KVModel::cleanUp();
    foundation::TimeZone::setSystem(std::nullopt);
    foundation::Locale::setCurrent(std::nullopt);
    foundation::RunLoop::main().reset();
  }

  // A local time in Chicago.
  static foundation::Date chicago(int y, int m, int d, int h, int min = 0) {
    // The calendar reads the system zone, so the result is Chicago time only because SetUp has set
    // that zone first.
    foundation::Calendar calendar(foundation::TimeZone::system(), foundation::Locale::current());
    foundation::DateComponents c;
    c.year = y;
    c.month = m;
    c.day = d;
    c.hour = h;
    c.minute = min;
    // The result is dereferenced unchecked, so callers must pass parts that form a date.
    return *calendar.date(c);
  }

  std::shared_ptr<Info> formatted(std::shared_ptr<Info> info) { return presenter_.formatInfoDO(info); }

  // GoogleTest builds a new fixture object per test, so the weighty flag that PaymentTexts sets
  // lasts for the rest of that test but does not reach another one.
  MTDashboardTilePresenter presenter_;
};

// Missing and zero differ: without a sold count every text is "--", the title included, while zero
// sold gives "0" and an empty title.
TEST_F(DashboardFormattingTest, RedemptionTexts) {
  struct Case {
    std::optional<std::int64_t> sold, redeemed, unredeemed;
    std::optional<std::string> title;
    float percentage;
    const char* percentText;
    const char* soldText;
    const char* redeemedText;
    const char* remainingText;
    const char* titleText;
  };
  // Percentages are cut, not rounded: 3 of 7 is 42.86 and shows 42, 4,100 of 12,500 is 32.8 and
  // shows 32. Shares that are exactly whole, such as 53 of 100, must not lose a point on the way.
  const Case cases[] = {
      {std::nullopt, 3, 4, "Bread", 0, "--", "--", "--", "--", "--"},
      {0, 0, 0, "Bread", 0, "0", "0", "0", "0", ""},
      {7, 3, 4, std::nullopt, 42, "42", "7", "3", "4", ""},
      {100, 53, 47, "Croissants", 53, "53", "100", "53", "47", "Croissants"},  // 32-bit floats gave 52
      {100, 59, 41, "Croissants", 59, "59", "100", "59", "41", "Croissants"},  // and 58
      {200, 118, 82, "Cakes", 59, "59", "200", "118", "82", "Cakes"},
      {7, 7, 0, "Cakes", 100, "100", "7", "7", "0", "Cakes"},
      {12500, 4100, 8400, "Pies", 32, "32", "12,500", "4,100", "8,400", "Pies"},
  };
  for (const auto& c : cases) {
    auto info = formatted(Info::infoWithUnitsSold(c.sold, c.redeemed, c.unredeemed, c.title));
    SCOPED_TRACE(c.percentText);
    // Exact comparison is sound here, because a float holds whole numbers up to 100 without error.
    EXPECT_EQ(info->percentageRedeemed, c.percentage);
    EXPECT_EQ(info->formattedPercentageRedeemed, c.percentText);
    EXPECT_EQ(info->formattedUnitsSold, c.soldText);
    EXPECT_EQ(info->formattedUnitsRedeemed, c.redeemedText);
    EXPECT_EQ(info->formattedUnitsRemaining, c.remainingText);
    EXPECT_EQ(info->formattedTitle, c.titleText);
  }
  // The arguments are redeemed, then sold. 2 of 3 is 66.67 and gives 66, and nothing sold gives 0
  // instead of a division by zero.
  EXPECT_EQ(MTDashboardTilePresenter::percentageRedeemed(1, 3), 33);
  EXPECT_EQ(MTDashboardTilePresenter::percentageRedeemed(2, 3), 66);
  EXPECT_EQ(MTDashboardTilePresenter::percentageRedeemed(5, 0), 0);
}

TEST_F(DashboardFormattingTest, PaymentTexts) {
  auto missing = formatted(Info::infoWithPaymentAmount(std::nullopt, "USD", std::nullopt));
  EXPECT_EQ(missing->formattedPaymentAmount, "--");
  EXPECT_EQ(missing->formattedPaymentsDate, "--");
  EXPECT_FALSE(missing->hasPayments);

  // A zero amount counts as no payment even with a date at hand: the date text stays empty and
  // hasPayments false.
  auto zero = formatted(Info::infoWithPaymentAmount(0, "USD", chicago(2026, 3, 2, 9)));
  EXPECT_EQ(zero->formattedPaymentAmount, "0");
  EXPECT_EQ(zero->formattedPaymentsDate, "");
  EXPECT_FALSE(zero->hasPayments);

  // The flag belongs to the presenter, which copies it onto each info it formats, so it has to be
  // set before the call.
  presenter_.setTileIsWeighty(true);
  auto paid = formatted(Info::infoWithPaymentAmount(184250, "USD", chicago(2026, 3, 2, 9)));
  EXPECT_TRUE(paid->hasPayments);
  EXPECT_TRUE(paid->tileIsWeighty);
  // The amount is in cents: 184250 becomes 1,842.50. Only the digits are compared, which leaves
  // the currency sign's form and place open.
  EXPECT_NE(paid->formattedPaymentAmount.find("1,842.50"), std::string::npos) << paid->formattedPaymentAmount;
  EXPECT_EQ(paid->formattedPaymentsDate, "Mar 2, 2026");
}

TEST_F(DashboardFormattingTest, ReviewTexts) {
  auto none = formatted(Info::infoReviewWithRating(std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(none->formattedReviewRating, "- - -");
  EXPECT_EQ(none->formattedReviewRatingTitle, "No reviews yet");
  EXPECT_EQ(none->formattedReviewCount, "");
  EXPECT_EQ(none->formattedReviewPositiveCount, "- - -");

  // Four reviews with a rating of 0 read "No ratings yet", not "No reviews yet". A count of 0
  // shows as dashes, while the four negative ones still appear.
  auto unrated = formatted(Info::infoReviewWithRating(0.0, 4, 0, 4));
  EXPECT_EQ(unrated->formattedReviewRating, "- - -");
  EXPECT_EQ(unrated->formattedReviewRatingTitle, "No ratings yet");
  EXPECT_EQ(unrated->formattedReviewPositiveCount, "- - -");
  EXPECT_EQ(unrated->formattedReviewNegativeCount, "4");

  // 4.25 is shown as 4.2, not 4.3, and a count of one takes the singular "response".
  auto one = formatted(Info::infoReviewWithRating(4.25, 1, 1, 0));
  EXPECT_EQ(one->formattedReviewRating, "4.2");
  EXPECT_EQ(one->formattedReviewCount, "1 response");
  EXPECT_EQ(one->formattedReviewRatingTitle, "Average star rating");
  EXPECT_EQ(one->formattedReviewPositiveCount, "1");
  EXPECT_EQ(one->formattedReviewNegativeCount, "- - -");

  // A count of 0 beside a rating is still written out, unlike the missing count above, which gives
  // an empty text.
  auto noTotal = formatted(Info::infoReviewWithRating(4.0, 0, 0, 0));
  EXPECT_EQ(noTotal->formattedReviewCount, "0 responses");
  auto many = formatted(Info::infoReviewWithRating(4.6, 1240, 1100, 140));
  EXPECT_EQ(many->formattedReviewCount, "1,240 responses");
  EXPECT_EQ(many->formattedReviewPositiveCount, "1,100");
}

// Without a US back end the chart counts redemptions (the US wording is checked against the sandbox).
TEST_F(DashboardFormattingTest, SalesScaleAxisAndPeriodTexts) {
  const auto monday = chicago(2026, 3, 2, 15);
  std::vector<foundation::Date> week;
  // Calendar days from Monday 2 March to Sunday 8 March, so the day labels run from MON to SUN.
  for (int i = 0; i < 7; ++i) week.push_back(NSDateAddon::dateByAddingCalendarDays(monday, i));

  // Without values each day still gets its label and a summary of 0, and the scale falls back to a
  // top of 20.
  auto empty = formatted(Info::infoWithSalesValues(std::nullopt, week));
  EXPECT_EQ(empty->salesDays, (std::vector<std::string>{"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"}));
  ASSERT_EQ(empty->salesAttributedSummaries.size(), 7u);
  EXPECT_EQ(empty->salesAttributedSummaries[0].string(), "Mar 02\n0  Redeemed");
  EXPECT_EQ(empty->salesMaxValue, 20);
  EXPECT_EQ(empty->salesFormattedAmounts, (std::vector<std::string>{"0", "10", "20"}));
  EXPECT_EQ(empty->salesPeriodText, "Last 7 days");

  // Three values for seven days: the days past the end read 0. The top of the axis is the largest
  // value, and the middle label is a round ten no higher than half of it: half of 57 is 28.5,
  // which gives 20.
  auto some = formatted(Info::infoWithSalesValues(std::vector<std::int64_t>{9, 0, 57}, week));
  EXPECT_EQ(some->salesMaxValue, 57);
  EXPECT_EQ(some->salesFormattedAmounts, (std::vector<std::string>{"0", "20", "57"}));
  EXPECT_EQ(some->salesAttributedSummaries[2].string(), "Mar 04\n57  Redeemed");
  EXPECT_EQ(some->salesAttributedSummaries[6].string(), "Mar 08\n0  Redeemed");  // beyond the values
  auto fortyFive = formatted(Info::infoWithSalesValues(std::vector<std::int64_t>{45}, week));
  EXPECT_EQ(fortyFive->salesFormattedAmounts, (std::vector<std::string>{"0", "20", "45"}));

  std::vector<foundation::Date> month;
  for (int i = 0; i < 30; ++i) month.push_back(NSDateAddon::dateByAddingCalendarDays(monday, i));
  EXPECT_EQ(formatted(Info::infoWithSalesValues(std::nullopt, month))->salesPeriodText, "Last 30 days");
  // Without dates there is neither a period text nor a day label, but the scale keeps its fallback
  // of 20.
  auto noDates = formatted(Info::infoWithSalesValues(std::nullopt, std::nullopt));
  EXPECT_EQ(noDates->salesPeriodText, "");
  EXPECT_EQ(noDates->salesMaxValue, 20);
  EXPECT_TRUE(noDates->salesDays.empty());
}

TEST_F(DashboardFormattingTest, SalesSlotsFollowCalendarDaysFromTheStartDay) {
  const auto now = chicago(2026, 3, 8, 15);
  // Six days back gives seven slots, as both ends count. The clocks change on 8 March, so only 143
  // hours lie between the two times, and dividing by 24 hours would come out a day short.
  const auto start = NSDateAddon::dateBySubstractingCalendarDays(now, 6);
  auto summary = [](foundation::Date day, std::int64_t units) {
    auto s = KVSaleSummary::createEntity();
    s->setDate(day);
    s->setUnits(units);
    return s;
  };
  // Summaries of each local day at midnight, as the client stores them; one before the period
  // and one after it.
  std::vector<std::shared_ptr<KVSaleSummary>> list;
  // Units are ten times the day of the month, so a value names its day: 20 belongs to 2 March.
  // That day's midnight lies before the start's 15:00 and must still land in the first slot.
  for (int day = 2; day <= 8; ++day) list.push_back(summary(chicago(2026, 3, day, 0), day * 10));
  list.push_back(summary(chicago(2026, 3, 1, 0), 99));
  list.push_back(summary(chicago(2026, 3, 9, 0), 99));
  list.push_back(summary(chicago(2026, 3, 4, 0), 41));  // a later one for a day wins

  auto info = MTDashboardDataManager::dashboardInfoWithSalesSummary(list, start, now);
  ASSERT_TRUE(info->salesValues);
  // The 4th reads 41 in place of 40, and neither 99 from outside the period appears.
  EXPECT_EQ(*info->salesValues, (std::vector<std::int64_t>{20, 30, 41, 50, 60, 70, 80}));
  ASSERT_TRUE(info->salesDates);
  ASSERT_EQ(info->salesDates->size(), 7u);
  EXPECT_EQ(info->salesDates->front(), start);  // the time of day of "now"
  EXPECT_EQ(info->salesDates->back(), now);
  EXPECT_FALSE(info->isLoading());

  // All zero: no values, but the days.
  std::vector<std::shared_ptr<KVSaleSummary>> zeros;
  for (int day = 2; day <= 8; ++day) zeros.push_back(summary(chicago(2026, 3, day, 0), 0));
  auto quiet = MTDashboardDataManager::dashboardInfoWithSalesSummary(zeros, start, now);
  EXPECT_FALSE(quiet->salesValues);
  EXPECT_EQ(quiet->salesDates->size(), 7u);

  // No list at all: still loading, no values.
  auto missing = MTDashboardDataManager::dashboardInfoWithSalesSummary(std::nullopt, start, now);
  EXPECT_TRUE(missing->isLoading());
  EXPECT_FALSE(missing->salesValues);

  // A month across the change to daylight saving time (March 8 in Chicago) keeps 30 days.
  const auto monthStart = NSDateAddon::dateBySubstractingCalendarDays(chicago(2026, 3, 20, 15), 29);
  auto month = MTDashboardDataManager::dashboardInfoWithSalesSummary(
      std::vector<std::shared_ptr<KVSaleSummary>>{summary(chicago(2026, 3, 20, 0), 5), summary(chicago(2026, 2, 19, 0), 3)},
      monthStart, chicago(2026, 3, 20, 15));
  ASSERT_TRUE(month->salesValues);
  ASSERT_EQ(month->salesValues->size(), 30u);
  EXPECT_EQ(month->salesValues->front(), 3);
  EXPECT_EQ(month->salesValues->back(), 5);
}

TEST_F(DashboardFormattingTest, DisplayObjectsAndPlaceholderCopies) {
  auto box = MTDashboardBoxDO::boxWithIdentifier("reviews", false);
  EXPECT_FALSE(box->isWeighty());
  EXPECT_EQ(box->absoluteSize().width, 0);
  EXPECT_EQ(box->absoluteSize().height, 0);
  auto tile = MTDashboardBoxTileDO::dashboardBoxTileWithIdentifier("x", "sales", -1, MTDashboardTileClass::salesWeek());
  EXPECT_EQ(tile->page(), -1);
  EXPECT_EQ(tile->cellReuseIdentifier(), "");
  EXPECT_EQ(MTDashboardBoxTileDO::dashboardTileGroupIdentifier(), nullptr);

  auto redemptions = formatted(Info::infoWithUnitsSold(7, 3, 4, "Bread"));
  // The copy is a separate object marked as loading and as a placeholder, which keeps the
  // redemption figures and their texts.
  auto copy = redemptions->placeholderCopy();
  EXPECT_NE(copy.get(), redemptions.get());
  EXPECT_TRUE(copy->isLoading());
  EXPECT_TRUE(copy->isPlaceholder());
  EXPECT_EQ(copy->percentageRedeemed, 42);
  EXPECT_EQ(copy->formattedUnitsSold, "7");
  EXPECT_EQ(copy->formattedTitle, "Bread");
  EXPECT_EQ(copy->unitsSold, 7);

  // An impact info's copy behaves differently: it drops the figures of all three periods.
  auto impact = Info::infoWithImpact30Days(120, 30, 4);
  auto impactCopy = impact->placeholderCopy();
  EXPECT_FALSE(impactCopy->impact30Days);
  EXPECT_FALSE(impactCopy->impact7Days);
  EXPECT_FALSE(impactCopy->impact1Day);
  EXPECT_TRUE(impactCopy->isLoading());
  EXPECT_TRUE(impactCopy->isPlaceholder());
}

TEST_F(DashboardFormattingTest, ATileRecordsTheInfosItHasShown) {
  ui::Application::shared().reset();
  auto tile = std::make_shared<MTRedemptionsDashboardTileViewController>();
  auto info = Info::infoWithUnitsSold(7, 3, 4, std::nullopt);
  // The call asks and records at once: the first one for an info returns false, and a repeat
  // returns true.
  EXPECT_FALSE(tile->hasAlreadyBeenPresented(info));
  EXPECT_TRUE(tile->hasAlreadyBeenPresented(info));
  // A placeholder made from an info already shown counts as shown from its first call on.
  auto placeholder = info->placeholderCopy();
  EXPECT_TRUE(tile->hasAlreadyBeenPresented(placeholder));
  EXPECT_TRUE(tile->hasAlreadyBeenPresented(placeholder));
  // Equal figures in a new object are still new to the tile: the record follows the info, not its
  // numbers.
  auto other = Info::infoWithUnitsSold(7, 3, 4, std::nullopt);
  EXPECT_FALSE(tile->hasAlreadyBeenPresented(other));
  // A memory warning empties the record, so the first info counts as new again.
  tile->didReceiveMemoryWarning();
  EXPECT_FALSE(tile->hasAlreadyBeenPresented(info));
}

}  // namespace
