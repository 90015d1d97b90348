/*
 * Drives the filter's interactor and presenter against an in-memory model store and checks how
 * criteria become sections of rows and how a choice is written back. The interactor takes the
 * criteria anew with each call, changes them in place and reports to its output, which here only
 * counts. The presenter passes the criteria to its delegate on apply and opens a campaign picker
 * made by a replaceable factory. Where a call takes two indexes, the row comes first and the
 * section second.
 */
#include <gtest/gtest.h>

#include "Source/backend/model/KVDeal.h"
#include "Source/vouchers/Filter/FilterOptionsPresenter.h"
#include "Source/vouchers/List/VoucherListPresenter.h"
#include "tests/Source/vouchers/VouchersTestSupport.h"

using vouchers_test::L;

namespace {

using V = FilterOptionsValue;
using A = FilterAttributeName;

// The counts let a test tell a choice that took effect from one that was ignored, since an ignored
// one reports nothing.
class RecordingOutput : public FilterOptionsInteractorOutputProtocol {
 public:
  void didSetupFilterOptions() override { ++setups; }
  void didUpdateFilterOptions() override { ++updates; }
  int setups = 0, updates = 0;
};

// Keeps the pointers it receives, so a test can check that it got the same object and not an equal
// copy.
class RecordingFilterDelegate : public FilterOptionsDelegate {
 public:
  void onCloseFilterOptions() override { ++closes; }
  void onApplyFilterCriteria(const std::shared_ptr<FilterCriteria>& criteria) override { applied.push_back(criteria); }
  int closes = 0;
  std::vector<std::shared_ptr<FilterCriteria>> applied;
};

class FilterOptionsModuleTest : public ::testing::Test {
 protected:
  // The store has to exist before a test creates a deal in it. A failed assertion here makes
  // GoogleTest skip the test body.
  void SetUp() override {
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
    interactor_ = std::make_shared<FilterOptionsInteractor>();
    interactor_->setPresenter(output_);
    interactor_->setDataManager(std::make_shared<FilterOptionsDataManager>());
  }
  void TearDown() override { KVModel::cleanUp(); }

  // The section must exist: sectionAtIndex gives an empty result for a missing one, and that is
  // dereferenced here unchecked.
  std::vector<std::string> titles(long section) const {
    std::vector<std::string> found;
    for (const auto& item : interactor_->sectionAtIndex(section)->items) found.push_back(item->title);
    return found;
  }
  // Returns the first selected row, or std::nullopt when no row is selected. A second selected row
  // would go unnoticed.
  std::optional<long> selectedRow(long section) const {
    const auto& items = interactor_->sectionAtIndex(section)->items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i]->selected) return static_cast<long>(i);
    }
    return std::nullopt;
  }
  // Builds the expected titles of the time section from their text keys: "redeemed" with "today"
  // looks up voucher_search_redeemed_today. The list of ranges is in row order, so it has to match
  // the order of the section's items.
  static std::vector<std::string> column(const char* status) {
    std::vector<std::string> found;
    for (const char* range : {"anytime", "today", "yesterday", "lastweek", "lastmonth"}) {
      found.push_back(L((std::string("voucher_search_") + status + "_" + range).c_str()));
    }
    return found;
  }

  std::shared_ptr<RecordingOutput> output_ = std::make_shared<RecordingOutput>();
  std::shared_ptr<FilterOptionsInteractor> interactor_;
};


// A section appears only for an attribute that has a value, and each setup replaces the sections
// of the one before. The titles of the time rows depend on the chosen status.
TEST_F(FilterOptionsModuleTest, SectionsFromTheCriteria) {
  FilterCriteria empty;
  interactor_->setupFilterOptionsWithFilterCriteria(empty);
  EXPECT_EQ(interactor_->numberOfSections(), 0);
  EXPECT_FALSE(interactor_->sectionAtIndex(0));

  auto criteria = FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(std::nullopt);
  interactor_->setupFilterOptionsWithFilterCriteria(*criteria);
  // The setup with empty criteria was reported too, so this is the second.
  EXPECT_EQ(output_->setups, 2);
  ASSERT_EQ(interactor_->numberOfSections(), 3);
  EXPECT_EQ(interactor_->sectionAtIndex(0)->subtitle, L("voucher_search_sold"));
  EXPECT_EQ(interactor_->sectionAtIndex(1)->subtitle, L("voucher_search_any_time"));
  EXPECT_EQ(interactor_->sectionAtIndex(2)->subtitle, L("voucher_search_campaigns_all"));
  EXPECT_EQ(interactor_->sectionAtIndex(0)->accessibilityId, "filter_vouchers");
  EXPECT_EQ(titles(1), column("sold"));
  EXPECT_EQ(interactor_->numberOfItemsInSection(2), 4);
  // The custom campaign is the last of the four campaign rows, which is why row 3 of section 2 is
  // used for it throughout.
  EXPECT_TRUE(interactor_->itemAtIndex(3, 2)->isCustomCampaignItem());
  EXPECT_FALSE(interactor_->itemAtIndex(0, 2)->isCustomCampaignItem());

  criteria->setValue(FilterAttributeValue::filter(V::voucherStatusUnredeemed), A::voucherStatus);
  interactor_->setupFilterOptionsWithFilterCriteria(*criteria);
  EXPECT_EQ(titles(1), column("sold")) << "unredeemed has no texts of its own";

  // Without a status the time range is the only section and moves up to index 0. Its titles are
  // then those for sold.
  FilterCriteria timeOnly;
  timeOnly.setValue(FilterAttributeValue::filter(V::timeRangeToday), A::timeRange);
  interactor_->setupFilterOptionsWithFilterCriteria(timeOnly);
  ASSERT_EQ(interactor_->numberOfSections(), 1);
  EXPECT_EQ(interactor_->sectionAtIndex(0)->attribute, A::timeRange);
  EXPECT_EQ(titles(0), column("sold"));
}

// One criteria object goes through the whole sequence, so each step starts from what the step
// before left in it, and the update counts add up.
TEST_F(FilterOptionsModuleTest, ChoicesAndTheCustomCampaign) {
  auto criteria = FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(std::nullopt);
  interactor_->setupFilterOptionsWithFilterCriteria(*criteria);
  interactor_->updateFilterForItemSelection(*criteria, 2, 1);  // yesterday
  EXPECT_EQ(criteria->attributeValue(A::timeRange), FilterAttributeValue::filter(V::timeRangeYesterday));
  interactor_->updateFilterForItemSelection(*criteria, 1, 0);  // redeemed: the time range goes back to any time
  EXPECT_EQ(criteria->attributeValue(A::timeRange), FilterAttributeValue::filter(V::timeRangeAnyTime));
  EXPECT_EQ(titles(1), column("redeemed"));
  EXPECT_EQ(output_->updates, 2);
  interactor_->updateFilterForItemSelection(*criteria, 0, 3);  // no such section
  EXPECT_EQ(output_->updates, 2);

  // The deal is stored before the campaign is chosen, because the row takes its subtitle from the
  // title of the deal with that identifier.
  auto deal = KVDeal::createEntity();
  deal->setIdentifier(std::string("deal-b"));
  deal->setTitle(std::string("Weekend Brunch for Two"));
  interactor_->updateFilterForCustomCampaign(*criteria, "deal-b");
  EXPECT_EQ(criteria->campaignUUID(), "deal-b");
  EXPECT_EQ(selectedRow(2), 3);
  EXPECT_EQ(interactor_->itemAtIndex(3, 2)->subtitle, "Weekend Brunch for Two");
  EXPECT_EQ(output_->updates, 3);
  interactor_->updateFilterForCustomCampaign(*criteria, "deal-b");  // the same campaign again
  EXPECT_EQ(output_->updates, 3);
  // An identifier without a stored deal is accepted all the same; only the subtitle stays empty.
  interactor_->updateFilterForCustomCampaign(*criteria, "not-stored");
  EXPECT_EQ(criteria->campaignUUID(), "not-stored");
  EXPECT_EQ(interactor_->itemAtIndex(3, 2)->subtitle, "");

  // Live and the custom campaign share one attribute, so choosing one replaces the other, and the
  // custom row loses both its mark and its subtitle.
  interactor_->updateFilterForItemSelection(*criteria, 1, 2);  // live replaces the campaign
  EXPECT_EQ(criteria->attributeValue(A::campaigns), FilterAttributeValue::filter(V::campaignsLive));
  EXPECT_FALSE(interactor_->itemAtIndex(3, 2)->selected);
  EXPECT_EQ(interactor_->itemAtIndex(3, 2)->subtitle, "");

  // Here campaigns holds a search code and not a filter value. Choosing a custom campaign then
  // reports no update, even though deal-b is stored.
  FilterCriteria codeAsCampaign;
  codeAsCampaign.setValue(FilterAttributeValue::searchCode("12345"), A::campaigns);
  interactor_->setupFilterOptionsWithFilterCriteria(codeAsCampaign);
  const int before = output_->updates;
  interactor_->updateFilterForCustomCampaign(codeAsCampaign, "deal-b");
  EXPECT_EQ(output_->updates, before);
}

// Applying needs both a delegate and criteria and does nothing until both are set. Closing is
// reported to the delegate but hands over no criteria.
TEST_F(FilterOptionsModuleTest, PresenterHandsBackTheCriteriaOnlyOnApply) {
  auto presenter = FilterOptionsPresenter::presenterWithConfiguredDependencies();
  auto delegate = std::make_shared<RecordingFilterDelegate>();
  presenter->eventApplyFilter();
  presenter->setDelegate(delegate);
  presenter->eventApplyFilter();  // no criteria yet
  EXPECT_TRUE(delegate->applied.empty());
  auto criteria = FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(std::nullopt);
  // The criteria are set before the view reports ready, so that the sections can be built from
  // them.
  presenter->setFilterCriteria(criteria);
  presenter->eventViewReady();
  EXPECT_EQ(presenter->numberOfSections(), 3);
  // Row 3 of section 0 is refunded, as the check of the applied criteria shows.
  presenter->eventUpdateFilterForSelectedItemAtIndex(3, 0);
  presenter->eventViewClose();
  EXPECT_EQ(delegate->closes, 1);
  presenter->eventApplyFilter();
  ASSERT_EQ(delegate->applied.size(), 1u);
  EXPECT_EQ(delegate->applied[0], criteria);
  EXPECT_EQ(criteria->attributeValue(A::voucherStatus), FilterAttributeValue::filter(V::voucherStatusRefunded));

  // The picker opens with the chosen campaign marked, or none.
  std::vector<std::optional<std::string>> opened;
  // This factory answers at once with deal-c and returns no presenter. The first opening therefore
  // sees no campaign, and the second sees deal-c, which the first has stored in the criteria.
  FilterOptionsPresenter::setCampaignPickerFactory(
      [&](const std::optional<std::string>& preselected, auto didReturn, std::shared_ptr<void>&) {
        opened.push_back(preselected);
        didReturn("deal-c");
        return std::shared_ptr<MTAbstractPresenter>();
      });
  presenter->eventShowDealListFilter();
  presenter->eventShowDealListFilter();
  // The factory is static and its lambda refers to the local list opened, so it must be removed
  // before this test ends.
  FilterOptionsPresenter::setCampaignPickerFactory({});
  EXPECT_EQ(opened, (std::vector<std::optional<std::string>>{std::nullopt, std::string("deal-c")}));
  EXPECT_EQ(criteria->campaignUUID(), "deal-c");

  // Built directly, without presenterWithConfiguredDependencies, a presenter still answers
  // queries, with zero sections and an empty result.
  auto bare = std::make_shared<FilterOptionsPresenter>();
  EXPECT_EQ(bare->numberOfSections(), 0);
  EXPECT_FALSE(bare->sectionAtIndex(0));
}

}  // namespace
