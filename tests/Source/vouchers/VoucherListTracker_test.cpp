/*
 * Checks the exact analytics lines that voucher list events produce. The fixture puts a recording
 * tracker in place of the shared one. Each test then calls a fresh VoucherListTracker and compares
 * the recorder's whole list of lines, so extra, missing or reordered events fail too. An event is
 * expected as a GA line followed by an SX line.
 */
#include "Source/vouchers/Tracking/VoucherListTracker.h"

#include <gtest/gtest.h>

#include "Source/vouchers/Filter/FilterCriteria.h"
#include "tests/Source/vouchers/VouchersTestSupport.h"

namespace {

using V = FilterOptionsValue;
using A = FilterAttributeName;

class VoucherListTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override { tracking_ = vouchers_test::installRecordingTracking(); }
  // The shared instance outlives a single test, so it is cleared to keep a recorder from carrying
  // over.
  void TearDown() override { Tracking::setSharedInstance(nullptr); }
  std::shared_ptr<vouchers_test::RecordingTracking> tracking_;
};


TEST_F(VoucherListTrackerTest, UpdateRedemptionLabelsByAmounts) {
  // The label depends on which amounts are non-zero: 2500 and 300 give UPDATE_TOTAL_TIP, while two
  // zeros give "-".
  const struct {
    std::int64_t total, tip;
    const char* label;
  } cases[] = {{2500, 0, "UPDATE_TOTAL"}, {2500, 300, "UPDATE_TOTAL_TIP"}, {0, 300, "UPDATE_TIP"}, {0, 0, "-"}};
  for (const auto& c : cases) {
    // One recorder serves all four cases; without this, the second would compare its two lines
    // with four.
    tracking_->lines.clear();
    VoucherListTracker().trackUpdateRedemption(c.total, c.tip);
    EXPECT_EQ(tracking_->lines,
              (std::vector<std::string>{"GA REDEMPTION_HISTORY/UPDATE_REDEMPTION_SEND/" + std::string(c.label) + "/-",
                                        "SX voucher_list/update_totals {tip=" + std::to_string(c.tip) +
                                            ",total=" + std::to_string(c.total) + "}"}));
  }
}

TEST_F(VoucherListTrackerTest, FilterAppliedNamesKindsNeverTheCodeOrDeal) {
  auto criteria = FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(std::nullopt);
  VoucherListTracker().trackFilterApplied(*criteria);  // never applied: empty label, not absent
  criteria->setValue(FilterAttributeValue::filter(V::voucherStatusRedeemed), A::voucherStatus);
  criteria->markFilterAsActive();
  VoucherListTracker().trackFilterApplied(*criteria);
  criteria->setValue(FilterAttributeValue::searchCode("73510246"), A::search);
  VoucherListTracker().trackFilterApplied(*criteria);
  // Set after the code, yet expected before it: the label follows a fixed order of kinds, not the
  // order of the setValue calls.
  criteria->setValue(FilterAttributeValue::filter(V::timeRangeToday), A::timeRange);
  criteria->setValue(FilterAttributeValue::filterCampaign("a1f4c2d0-5b7e-4c11-9d3a-000000000101"), A::campaigns);
  VoucherListTracker().trackFilterApplied(*criteria);
  // Nothing is cleared between the four calls, so eight lines accumulate.
  EXPECT_EQ(tracking_->lines, (std::vector<std::string>{
                                  "GA REDEMPTION_HISTORY/FILTER_APPLIED//-",
                                  "SX voucher_list/filter_applied {filters=}",
                                  "GA REDEMPTION_HISTORY/FILTER_APPLIED/STATUS/-",
                                  "SX voucher_list/filter_applied {filters=status}",
                                  "GA REDEMPTION_HISTORY/FILTER_APPLIED/STATUS_CODE/-",
                                  "SX voucher_list/filter_applied {filters=status_code}",
                                  "GA REDEMPTION_HISTORY/FILTER_APPLIED/STATUS_TIME_CAMPAIGN_CODE/-",
                                  "SX voucher_list/filter_applied {filters=status_time_campaign_code}",
                              }));
  // Searching for the id's first eight characters also catches a shortened id.
  for (const auto& line : tracking_->lines) {
    EXPECT_EQ(line.find("73510246"), std::string::npos);
    EXPECT_EQ(line.find("a1f4c2d0"), std::string::npos);
  }
}

}  // namespace
