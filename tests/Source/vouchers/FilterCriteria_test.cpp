/*
 * Checks how filter criteria, a set of values keyed by attribute, turn into what a voucher request
 * needs: a bit mask, a deal identifier and a code prefix. The mask comes from the criteria
 * themselves, the other two from static functions of VoucherListDataManager. Further tests cover
 * the one-line summary, the clearing of entries, the raw strings of the values and the
 * independence of copies. Criteria come from the default factory or are put together entry by
 * entry.
 */
#include "Source/vouchers/Filter/FilterCriteria.h"

#include <gtest/gtest.h>

#include "Source/vouchers/List/VoucherListDataManager.h"
#include "tests/Source/vouchers/VouchersTestSupport.h"

using vouchers_test::L;

namespace {

using V = FilterOptionsValue;
using A = FilterAttributeName;

// An argument of std::nullopt skips setValue altogether, which is not the same as clearing:
// clearing campaigns stores a fallback value. Nothing checks that a value suits its attribute, so
// a test can put a time range under the status. An empty code is still a code and is stored.
std::shared_ptr<FilterCriteria> criteriaOf(std::optional<FilterAttributeValue> status, std::optional<FilterAttributeValue> time,
                                           std::optional<FilterAttributeValue> campaigns,
                                           std::optional<std::string> code = std::nullopt) {
  auto criteria = std::make_shared<FilterCriteria>();
  if (status) criteria->setValue(status, A::voucherStatus);
  if (time) criteria->setValue(time, A::timeRange);
  if (campaigns) criteria->setValue(campaigns, A::campaigns);
  if (code) criteria->setValue(FilterAttributeValue::searchCode(*code), A::search);
  return criteria;
}

FilterAttributeValue f(V value) { return FilterAttributeValue::filter(value); }

}  // namespace

TEST(FilterCriteriaTest, MasksDealAndPrefixOfTheRequest) {
  // The mask joins one bit for each recognised attribute value. The default is 1 + 16 + 512 = 529
  // for sold, any time and all campaigns. A preselected deal has 4096 in place of 512, which gives
  // 4113. Redeemed, yesterday and live give 2 + 64 + 1024 = 1090, and the code in that row adds no
  // bit.
  const struct {
    const char* what;
    std::shared_ptr<FilterCriteria> criteria;
    std::int32_t mask;
    std::string dealId;
    std::optional<std::string> prefix;
  } cases[] = {
      {"default, no deal", FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(std::nullopt), 529, "",
       std::nullopt},
      {"default for a deal", FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(std::string("d-1")), 4113,
       "d-1", std::nullopt},
      {"redeemed, yesterday, live, code", criteriaOf(f(V::voucherStatusRedeemed), f(V::timeRangeYesterday),
                                                     f(V::campaignsLive), std::string("12345")),
       1090, "", std::string("12345*")},
      {"unredeemed, today, closed", criteriaOf(f(V::voucherStatusUnredeemed), f(V::timeRangeToday), f(V::campaignsClosed)),
       4 | 32 | 2048, "", std::nullopt},
      {"refunded, last week", criteriaOf(f(V::voucherStatusRefunded), f(V::timeRangeLastWeek), std::nullopt), 8 | 128, "",
       std::nullopt},
      {"sold, last month", criteriaOf(f(V::voucherStatusSold), f(V::timeRangeLastMonth), std::nullopt), 1 | 256, "",
       std::nullopt},
      {"custom campaign stored as a filter", criteriaOf(std::nullopt, std::nullopt, f(V::campaignsCustom)), 0, "",
       std::nullopt},
      {"a code under campaigns", criteriaOf(std::nullopt, std::nullopt, FilterAttributeValue::searchCode("55555")), 0,
       "55555", std::nullopt},
      {"empty code", criteriaOf(std::nullopt, std::nullopt, std::nullopt, std::string("")), 0, "", std::string("*")},
      {"values in the wrong attribute", criteriaOf(f(V::timeRangeToday), f(V::voucherStatusSold), std::nullopt), 0, "",
       std::nullopt},
      {"nothing", std::make_shared<FilterCriteria>(), 0, "", std::nullopt},
  };
  // The unusual rows fix the limits. A value under the wrong attribute adds nothing to the mask.
  // The custom campaign stored as a plain filter gives neither a bit nor a deal. A code stored
  // under campaigns is read as the deal identifier. An empty code still gives a prefix, the bare
  // "*".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.criteria->filterMasks(), c.mask);
    EXPECT_EQ(VoucherListDataManager::dealIdentifier(*c.criteria), c.dealId);
    EXPECT_EQ(VoucherListDataManager::codePrefix(*c.criteria), c.prefix);
  }
}

// The text joins status, time range, campaign and code in that order with ", ". The first three
// appear only after markFilterAsActive, while the code appears without it.
TEST(FilterCriteriaTest, OneLineTextFollowsTheAppliedMarkAndTheCode) {
  auto fresh = std::make_shared<FilterCriteria>();
  EXPECT_TRUE(fresh->isEmpty());
  EXPECT_FALSE(fresh->stringForFilterCriteriaValues());

  // The default criteria hold values, but they are not active and have no text until they are
  // marked.
  auto plain = FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(std::nullopt);
  EXPECT_FALSE(plain->campaignUUID());
  EXPECT_FALSE(plain->isActive());
  EXPECT_FALSE(plain->stringForFilterCriteriaValues());

  auto forDeal = FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(std::string("d-9"));
  EXPECT_EQ(forDeal->campaignUUID(), "d-9");
  forDeal->markFilterAsActive();
  EXPECT_EQ(forDeal->stringForFilterCriteriaValues(),
            L("voucher_search_sold") + ", " + L("voucher_search_any_time") + ", " + L("voucher_search_campaigns_custom"));

  // A code alone makes the criteria active without making the filter active, so the default
  // status, time and campaign stay out of the text.
  auto searched = FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(std::nullopt);
  searched->setValue(FilterAttributeValue::searchCode("73510"), A::search);
  EXPECT_EQ(searched->stringForFilterCriteriaValues(), "73510");
  EXPECT_TRUE(searched->isSearchActive());
  EXPECT_TRUE(searched->isActive());
  EXPECT_FALSE(searched->isFilterActive());

  auto applied = criteriaOf(f(V::voucherStatusRedeemed), f(V::timeRangeYesterday), f(V::campaignsLive), "84120");
  applied->markFilterAsActive();
  EXPECT_EQ(applied->stringForFilterCriteriaValues(), L("voucher_search_redeemed") + ", " + L("general_yesterday") + ", " +
                                                          L("voucher_search_campaigns_live") + ", 84120");
}

// Clearing differs by attribute: campaigns falls back to the value for all campaigns, while search
// loses its entry, and the search is then no longer active.
TEST(FilterCriteriaTest, ClearingEntriesAndRawValues) {
  auto criteria = criteriaOf(f(V::voucherStatusSold), std::nullopt, FilterAttributeValue::filterCampaign("d"), "12345");
  criteria->setValue(std::nullopt, A::campaigns);
  EXPECT_EQ(criteria->attributeValue(A::campaigns), f(V::campaignsAll));
  criteria->setValue(std::nullopt, A::search);
  EXPECT_FALSE(criteria->isSearchActive());
  EXPECT_FALSE(criteria->searchCode());
  EXPECT_FALSE(criteria->attributeValue(A::search));

  // Raw strings match the enumerator names exactly, including case. An unknown or empty string
  // gives no value rather than a default.
  EXPECT_EQ(filterOptionsValueFromRaw("campaignsCustom"), V::campaignsCustom);
  EXPECT_EQ(rawValue(V::timeRangeLastWeek), "timeRangeLastWeek");
  EXPECT_FALSE(filterOptionsValueFromRaw("CampaignsCustom"));
  EXPECT_FALSE(filterOptionsValueFromRaw(""));

  // A copy is independent: what the filter screen changes stays out of the list's criteria.
  auto copy = criteria->copy();
  copy->setValue(f(V::voucherStatusRefunded), A::voucherStatus);
  EXPECT_EQ(criteria->attributeValue(A::voucherStatus), f(V::voucherStatusSold));
}
