/*
 * Checks which analytics events and clicks the deal list and deal detail trackers send. The
 * fixture installs a new Tracking hub over two recorders before each test, and the trackers, which
 * are given no hub, report through that shared instance. The tests then read the recorders the
 * fixture kept. Whole vectors are compared, so an extra, missing or reordered report fails as well
 * as a wrong field.
 */
#include <gtest/gtest.h>

#include "Source/deals/Tracking/DealDetailTracker.h"
#include "Source/deals/Tracking/DealListTracker.h"
#include "tests/Source/deals/DealsTestSupport.h"

using deals_test::GAEvent;
using deals_test::SXClick;

class DealTrackersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ga_ = std::make_shared<deals_test::RecordingGA>();
    sx_ = std::make_shared<deals_test::RecordingSX>();
    Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, sx_));
  }
  // The shared instance is process-wide, so it is cleared to keep later tests from reporting into
  // this test's recorders.
  void TearDown() override { Tracking::setSharedInstance(nullptr); }

  std::shared_ptr<deals_test::RecordingGA> ga_;
  std::shared_ptr<deals_test::RecordingSX> sx_;
};

TEST_F(DealTrackersTest, DealListReportsPagesAsValuesAndNoClicks) {
  DealListTracker tracker;
  tracker.trackDealsShownWithCount(20);
  tracker.trackDealsSeeMoreWithPage(2);
  // The count 20 and the page 2 are expected as numbers in the last field, while the third field
  // stays empty.
  EXPECT_EQ(ga_->events, (std::vector<GAEvent>{{"DEALS", "DEALS_SHOWN", std::nullopt, 20},
                                               {"DEALS", "SEE_MORE", std::nullopt, 2}}));
  EXPECT_TRUE(sx_->clicks.empty());
}

TEST_F(DealTrackersTest, OpeningADealSendsSixTextValuesAtPositionZero) {
  DealListTracker tracker;
  // The numbers arrive in the click as text, 15 becoming "15". The final argument, 7, appears
  // nowhere in the expected data, and the click's position is 0.
  tracker.trackShowDealDetailsWithDealUUID("d-1", "Live", 15, 40, 2340, 104000, 7);
  EXPECT_EQ(ga_->events, (std::vector<GAEvent>{{"DEALS", "SHOW_DEAL_DETAILS_CLICK", std::nullopt, std::nullopt}}));
  const SXTrackingServiceProtocol::ClickData data{{"deal_uuid", "d-1"},      {"status", "Live"},
                                                  {"redeemed_count", "15"},  {"sold_count", "40"},
                                                  {"average_bill", "2340"},  {"earnings", "104000"}};
  EXPECT_EQ(sx_->clicks, (std::vector<SXClick>{{"deal_list", "deal", data, 0, std::nullopt}}));
}

TEST_F(DealTrackersTest, DealDetailButtonsEachReportTheirActionAndContentWithTheDeal) {
  DealDetailTracker tracker;
  tracker.trackShowRedemptions("d-2");
  tracker.trackShowDealCap("d-2");
  tracker.trackShowImpactReport("d-2");
  EXPECT_EQ(ga_->events, (std::vector<GAEvent>{{"DEALS", "SHOW_REDEMPTIONS_CLICK", std::nullopt, std::nullopt},
                                               {"DEALS", "SHOW_DEAL_CAP_CLICK", std::nullopt, std::nullopt},
                                               {"DEALS", "IMPACT_REPORT_CLICK", std::nullopt, std::nullopt}}));
  const SXTrackingServiceProtocol::ClickData data{{"deal_uuid", "d-2"}};
  EXPECT_EQ(sx_->clicks, (std::vector<SXClick>{{"deal_details_list", "redemptions", data, 0, std::nullopt},
                                               {"deal_details_list", "sales_cap", data, 0, std::nullopt},
                                               {"deal_details_list", "impact_report", data, 0, std::nullopt}}));
}

TEST_F(DealTrackersTest, NothingIsSentWithoutAConfiguredHub) {
  // This undoes the hub from SetUp. The fixture still owns both recorders, so they can be checked
  // for silence afterwards.
  Tracking::setSharedInstance(nullptr);
  DealDetailTracker().trackShowDealCap("d-3");
  DealListTracker().trackDealsShownWithCount(1);
  EXPECT_TRUE(ga_->events.empty());
  EXPECT_TRUE(sx_->clicks.empty());
}
