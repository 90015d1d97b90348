// The shared data manager, the interactor and the dashboard presenter against the sandbox's
// demo merchant: the boxes and tiles, the six requests and the paging, the last good data while
// a tile reloads, the answers of an older generation, failures and a merchant change.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "Source/backend/model/KVMerchant.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/dashboard/Data/MTDashboardBoxDO.h"
#include "Source/dashboard/Data/MTDashboardBoxTileDO.h"
#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/Module/MTDashboardPresenter.h"
#include "Source/dashboard/Module/MTDashboardTilePresenter.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "platform/foundation/TimeZone.h"
#include "tests/Source/dashboard/DashboardFixture.h"

namespace dashboard_test {
namespace {

class DashboardDataTest : public DashboardFixture {
 protected:
  void TearDown() override {
    DashboardFixture::TearDown();
    foundation::TimeZone::setSystem(std::nullopt);
  }
  std::shared_ptr<MTDashboardDataManager> manager() { return MTDashboardDataManager::sharedDataManager(); }

  std::vector<std::string> boxIds() {
    std::vector<std::string> ids;
    for (int i = 0; i < manager()->numberOfBoxes(); ++i) ids.push_back(manager()->identifierForBoxAtIndex(i));
    return ids;
  }
  std::vector<std::string> tileIds(const std::string& box) {
    std::vector<std::string> ids;
    for (int i = 0; i < manager()->numberOfTilesInBox(box); ++i) ids.push_back(manager()->tileInBox(box, i)->identifier());
    return ids;
  }
  void loadBoxes(bool force) {
    // Shared with the completion: one that came later would come after this call.
    auto answered = std::make_shared<bool>(false);
    manager()->getDashboardBoxes(force, [answered](bool ok, const auto& error) {
      EXPECT_TRUE(ok);
      EXPECT_FALSE(error);
      *answered = true;
    });
    EXPECT_TRUE(*answered) << "the box load answers within the call";
  }
  // The module as the router builds it, its requests answered.
  std::shared_ptr<MTDashboardPresenter> loadedModule() {
    auto presenter = MTDashboardPresenter::presenterWithConfiguredDependencies();
    settleRequests();
    return presenter;
  }
};

TEST_F(DashboardDataTest, BoxOrderWithAndWithoutTheImpactReport) {
  restoreLogin();
  loadBoxes(false);
  EXPECT_EQ(boxIds(), (std::vector<std::string>{"deal_history", "reviews", "payments", "impactreport", "sales"}));
  for (const auto* box : {"deal_history", "reviews", "payments", "impactreport"}) {
    EXPECT_EQ(manager()->boxForIdentifier(box)->isWeighty(), std::string(box) != "reviews" && std::string(box) != "payments")
        << box;
  }
  EXPECT_EQ(tileIds("deal_history"), std::vector<std::string>{"MTRedemptionsDashboardTileViewController"});
  EXPECT_EQ(tileIds("sales"), std::vector<std::string>{"MTSalesWeekDashboardTileViewController"});
  EXPECT_TRUE(manager()->dashboardInfoForTile(std::string("MTPaymentsDashboardTileViewController"))->isLoading());
  EXPECT_FALSE(manager()->dashboardInfoForTile(std::nullopt));

  disableFeatures({"impactReport"});
  loadBoxes(true);
  EXPECT_EQ(boxIds(), (std::vector<std::string>{"deal_history", "reviews", "payments", "sales"}));
  // The impact tile is still made; no box shows it.
  EXPECT_EQ(manager()->numberOfTilesInBox("impactreport"), 1);
  EXPECT_FALSE(manager()->boxForIdentifier("impactreport"));
}

TEST_F(DashboardDataTest, SixRequestsInOrderThenOnePageOfDealsAndPayments) {
  // The sales days asked for are the merchant's: here UTC's, where the clock's 1 January 2026
  // 00:00 UTC is already that day.
  foundation::TimeZone::setSystem("UTC");
  restoreLogin()->merchantLogin()->setBookingsEnabled(true);
  auto presenter = loadedModule();
  const auto sent = sentPaths();
  const std::vector<std::string> firstSix = {"/payments?", "/summary?", "/ugc/summary?", "/deal_sales_summary?",
                                             "/deals/performance/bestof?", "/booking/reservation_requests/stats?"};
  ASSERT_GE(sent.size(), firstSix.size());
  for (std::size_t i = 0; i < firstSix.size(); ++i) {
    EXPECT_NE(sent[i].find(firstSix[i]), std::string::npos) << i << ": " << sent[i];
  }
  EXPECT_NE(sent[0].find("per_page=1"), std::string::npos) << "the last payment";
  // Then one page of 3 deals, one page of 3 payments (asked as 4: the first is the last payment)
  // and the month's sales after the week's.
  EXPECT_EQ(sentCount("/deals?"), 1u);
  EXPECT_EQ(sentCount("page=1&per_page=3"), 1u);
  EXPECT_EQ(sentCount("page=1&per_page=4"), 1u);
  EXPECT_EQ(sentCount("page=2"), 0u);
  EXPECT_EQ(sentCount("start_date=2025-12-26"), 1u);  // the week: today and the 6 days before
  EXPECT_EQ(sentCount("start_date=2025-12-03"), 1u);  // the month: 30 days
  EXPECT_EQ(sent.size(), 9u);

  EXPECT_EQ(manager()->numberOfTilesInBox("deal_history"), 4);
  EXPECT_EQ(manager()->getLastRedemptionsPage(), 1);
  EXPECT_EQ(manager()->getLastPaymentsPage(), 1);
  const auto payments = tileIds("payments");
  ASSERT_EQ(payments.size(), 4u);
  EXPECT_EQ(payments.front(), "MTPaymentsDashboardTileViewController");
  EXPECT_EQ(tileIds("sales"), (std::vector<std::string>{"MTSalesWeekDashboardTileViewController", "0"}));
  auto deal = manager()->tileInBox("deal_history", 1);
  EXPECT_EQ(deal->page(), 1);
  EXPECT_EQ(std::string(deal->viewClass().name), "MTRedemptionDashboardTileViewController");
  EXPECT_FALSE(manager()->dashboardInfoForTile(deal->identifier())->isLoading());
  auto week = manager()->dashboardInfoForTile(std::string("MTSalesWeekDashboardTileViewController"));
  ASSERT_TRUE(week->salesValues);
  EXPECT_EQ(week->salesValues->size(), 7u);
  EXPECT_EQ(manager()->dashboardInfoForTile(std::string("0"))->salesDates->size(), 30u);
  EXPECT_TRUE(KVBasicStore::numberForKey(MTDashboardDataManager::kPendingBookingsCountKey).has_value());

  // A second module over a healthy data manager keeps the pages and asks for none.
  auto second = loadedModule();
  EXPECT_EQ(sentCount("/deals?"), 1u);
  EXPECT_EQ(sentCount("per_page=4"), 1u);
  EXPECT_EQ(manager()->numberOfTilesInBox("deal_history"), 4);
  // Pull to refresh starts a new generation and pages again from page 1.
  second->eventRefreshDashboard();
  settleRequests();
  EXPECT_EQ(sentCount("/deals?"), 2u);
  EXPECT_EQ(sentCount("per_page=4"), 2u);
  EXPECT_EQ(manager()->numberOfTilesInBox("deal_history"), 4);
}

TEST_F(DashboardDataTest, WhileATileReloadsItsLastGoodDataShowsUntilTheMerchantChanges) {
  restoreLogin();
  auto presenter = loadedModule();
  auto interactor = presenter->interactor();
  const std::string summary = "MTRedemptionsDashboardTileViewController";
  auto good = interactor->dashboardInfoForTile(summary);
  ASSERT_TRUE(good && good->unitsSold);
  EXPECT_FALSE(good->isLoading());

  // An ordinary load puts the base tiles back to loading: the last good figures stand in.
  manager()->getDashboardBoxes(false, {});
  auto stand_in = interactor->dashboardInfoForTile(summary);
  EXPECT_TRUE(stand_in->isLoading());
  EXPECT_TRUE(stand_in->isPlaceholder());
  EXPECT_EQ(stand_in->unitsSold, good->unitsSold);
  EXPECT_EQ(stand_in->unitsReedemed, good->unitsReedemed);

  // Another merchant: nothing of the first one's figures is kept anywhere.
  MTNotificationManager::postMerchantDidChangeNotification();
  EXPECT_EQ(manager()->numberOfBoxes(), 0);
  EXPECT_EQ(manager()->numberOfTilesInBox("deal_history"), 0);
  EXPECT_FALSE(manager()->dashboardInfoForTile(summary));
  manager()->getDashboardBoxes(false, {});
  auto fresh = interactor->dashboardInfoForTile(summary);
  EXPECT_TRUE(fresh->isLoading());
  EXPECT_FALSE(fresh->isPlaceholder());
  EXPECT_FALSE(fresh->unitsSold);
  EXPECT_EQ(manager()->numberOfTilesInBox("deal_history"), 1) << "the deals of before are gone";

  // A sign-out drops them too.
  settleRequests();
  presenter = loadedModule();
  ASSERT_EQ(manager()->numberOfTilesInBox("deal_history"), 4);
  MTNotificationManager::postUserDidSignOutNotification();
  EXPECT_EQ(manager()->numberOfTilesInBox("deal_history"), 0);
  EXPECT_FALSE(manager()->dashboardInfoForTile(summary));
}

TEST_F(DashboardDataTest, AnswersOfAnOlderGenerationChangeNothing) {
  restoreLogin();
  loadBoxes(false);
  // Shared with the answers: one that comes after the test gave up writes these, not its frame.
  auto pageAnswer = std::make_shared<std::optional<std::pair<bool, int>>>();
  auto summaryOk = std::make_shared<std::optional<bool>>();
  manager()->getDealsPage(1, 3, [pageAnswer](bool ok, int next, const auto& error) {
    EXPECT_FALSE(error);
    *pageAnswer = std::make_pair(ok, next);
  });
  manager()->getSummaryWithOnCompletion([summaryOk](bool ok, const auto& error) {
    EXPECT_FALSE(error);
    *summaryOk = ok;
  });
  loadBoxes(true);  // a pull to refresh while both are under way
  settleUntil([&] { return pageAnswer->has_value() && summaryOk->has_value(); });
  EXPECT_EQ(*pageAnswer, std::make_pair(false, 1));
  EXPECT_EQ(*summaryOk, false);
  EXPECT_EQ(manager()->numberOfTilesInBox("deal_history"), 1);
  EXPECT_TRUE(manager()->dashboardInfoForTile(std::string("MTRedemptionsDashboardTileViewController"))->isLoading());
  EXPECT_EQ(manager()->numberOfErrors(), 0u);
}

// The impact report and the pending bookings are the merchant's whatever the tiles are: an
// answer that comes after a pull to refresh is still applied, one asked for before a change of
// merchant or a sign-out is not (it belongs to the business of before).
TEST_F(DashboardDataTest, LateImpactReportsAndBookingStatsCountWhileTheMerchantIsTheSame) {
  const std::string impactTile = "MTImpactReportDashboardTileViewController";
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    bool applied;
  };
  const std::vector<Case> cases = {
      {"pull to refresh", [&] { loadBoxes(true); }, true},
      {"change of merchant", [] { MTNotificationManager::postMerchantDidChangeNotification(); }, false},
      {"sign-out", [] { MTNotificationManager::postUserDidSignOutNotification(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetDashboardData();
    KVBasicStore::setNilNumber(std::optional<double>(), MTDashboardDataManager::kPendingBookingsCountKey);
    restoreLogin()->merchantLogin()->setBookingsEnabled(true);
    loadBoxes(false);
    auto impactOk = std::make_shared<std::optional<bool>>();
    auto bookingsOk = std::make_shared<std::optional<bool>>();
    manager()->getImpactReportWithOnCompletion([impactOk](bool ok, const auto& error) {
      EXPECT_FALSE(error);
      *impactOk = ok;
    });
    manager()->getPendingBookingsOnCompletion([bookingsOk](bool ok, const auto& error) {
      EXPECT_FALSE(error);
      *bookingsOk = ok;
    });
    c.meanwhile();  // while both are under way
    if (!c.applied) loadBoxes(false);  // the next merchant's dashboard
    settleUntil([&] { return impactOk->has_value() && bookingsOk->has_value(); });
    EXPECT_EQ(*impactOk, c.applied);
    EXPECT_EQ(*bookingsOk, c.applied);
    auto info = manager()->dashboardInfoForTile(impactTile);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->impact30Days.has_value(), c.applied);
    EXPECT_EQ(manager()->numberOfTilesInBox("impactreport"), c.applied ? 3 : 1) << "the week's and the day's tiles";
    EXPECT_EQ(KVBasicStore::numberForKey(MTDashboardDataManager::kPendingBookingsCountKey).has_value(), c.applied);
    settleRequests();
  }
}

TEST_F(DashboardDataTest, FailuresAreRecordedAndTheNextLoadRebuilds) {
  restoreLogin();
  auto presenter = loadedModule();
  ASSERT_EQ(manager()->numberOfTilesInBox("deal_history"), 4);
  const std::string uuid = "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01";
  auto impactBefore = manager()->dashboardInfoForTile(std::string("MTImpactReportDashboardTileViewController"));
  ASSERT_TRUE(impactBefore && impactBefore->impact30Days);

  // The month fails: no month tile comes, the failure is kept for the next load.
  loadBoxes(true);
  sandbox().script("GET", "v2/merchants/" + uuid + "/deal_sales_summary", sandbox::Fault::withStatus(503));
  auto monthOk = std::make_shared<std::optional<bool>>();
  manager()->getThisMonthSalesWithOnCompletion([monthOk](bool ok, const auto& error) {
    EXPECT_TRUE(error);
    *monthOk = ok;
  });
  settleUntil([&] { return monthOk->has_value(); });
  EXPECT_EQ(*monthOk, false);
  EXPECT_EQ(tileIds("sales"), std::vector<std::string>{"MTSalesWeekDashboardTileViewController"});
  EXPECT_EQ(manager()->numberOfErrors(), 1u);

  // A failed impact report keeps the figures held and is not recorded.
  sandbox().script("GET", "v2/merchants/" + uuid + "/deals/performance/bestof", sandbox::Fault::withStatus(500));
  auto impactOk = std::make_shared<std::optional<bool>>();
  manager()->getImpactReportWithOnCompletion([impactOk](bool ok, const auto& error) {
    EXPECT_TRUE(error);
    *impactOk = ok;
  });
  settleUntil([&] { return impactOk->has_value(); });
  EXPECT_EQ(*impactOk, false);
  EXPECT_EQ(manager()->numberOfErrors(), 1u);
  auto impactAfter = manager()->dashboardInfoForTile(std::string("MTImpactReportDashboardTileViewController"));
  EXPECT_EQ(impactAfter->impact30Days, std::nullopt) << "the forced load put the placeholder back";

  // After a failure even an ordinary load starts a new generation.
  auto page = std::make_shared<std::optional<std::pair<bool, int>>>();
  manager()->getDealsPage(1, 3, [page](bool ok, int next, const auto&) { *page = std::make_pair(ok, next); });
  settleUntil([&] { return page->has_value(); });
  EXPECT_EQ(*page, std::make_pair(true, 2));
  EXPECT_EQ(manager()->numberOfTilesInBox("deal_history"), 4);
  loadBoxes(false);
  EXPECT_EQ(manager()->numberOfTilesInBox("deal_history"), 1);
  EXPECT_EQ(manager()->numberOfErrors(), 0u);
}

TEST_F(DashboardDataTest, UnofferedBookingStatsCompleteAtOnceOnEmea) {
  StoredLogin login;
  login.username = "inhaber@lindenhof.example";
  login.merchantId = "20001";
  login.country = "DE";
  restoreLogin(login)->merchantLogin()->setBookingsEnabled(true);
  KVBasicStore::setNilNumber(3, MTDashboardDataManager::kPendingBookingsCountKey);
  auto ok = std::make_shared<std::optional<bool>>();
  manager()->getPendingBookingsOnCompletion([ok](bool answer, const auto& error) {
    EXPECT_TRUE(error);
    *ok = answer;
  });
  ASSERT_TRUE(ok->has_value()) << "answered within the call";
  EXPECT_FALSE(**ok);
  EXPECT_EQ(KVBasicStore::numberForKey(MTDashboardDataManager::kPendingBookingsCountKey), 3);
  EXPECT_FALSE(manager()->isUSAPI());
}

TEST_F(DashboardDataTest, ThePresenterCompletesBoxesAndRemembersPagesPerLoad) {
  restoreLogin();
  auto presenter = loadedModule();
  auto deals = presenter->boxAtIndex(0);
  EXPECT_EQ(deals->cellReuseIdentifier(), "ruid_MTDashboardBoxCell");
  EXPECT_EQ(deals->absoluteSize().width, 2);
  EXPECT_EQ(deals->absoluteSize().height, 1);
  auto reviews = presenter->boxAtIndex(1);
  EXPECT_EQ(reviews->absoluteSize().width, 1);
  auto tile = presenter->tileInBox("deal_history", 1);
  EXPECT_EQ(tile->cellReuseIdentifier(), "ruid_MTDashboardBoxTileCell");
  EXPECT_TRUE(tile->isWeighty());
  EXPECT_FALSE(presenter->tileInBox("payments", 0)->isWeighty());

  presenter->storeFirstVisibleTileIndex(2, std::string("deal_history"));
  EXPECT_EQ(presenter->restoreFirstVisibleTileIndexInBox("deal_history"), 2);
  EXPECT_EQ(presenter->boxAtIndex(0)->firstVisibleTileIndex(), 2);
  presenter->storeFirstVisibleTileIndex(4, std::string("deal_history"));  // as many as there are tiles
  EXPECT_EQ(presenter->boxAtIndex(0)->firstVisibleTileIndex(), 0);
  presenter->storeFirstVisibleTileIndex(3, std::nullopt);
  presenter->storeFirstVisibleTileIndex(-1, std::string("deal_history"));
  EXPECT_EQ(presenter->restoreFirstVisibleTileIndexInBox("deal_history"), 0);

  // One presenter per tile while the load lasts; a new load forgets pages and presenters.
  auto view = presenter->viewForTile(tile);
  ASSERT_TRUE(view);
  EXPECT_EQ(presenter->viewForTile(tile), view);
  presenter->storeFirstVisibleTileIndex(1, std::string("sales"));
  presenter->eventRefreshDashboard();
  EXPECT_EQ(presenter->restoreFirstVisibleTileIndexInBox("sales"), 0);
  EXPECT_FALSE(presenter->tilePresenterForIdentifier(tile->identifier()));
  settleRequests();
}

TEST_F(DashboardDataTest, AFeatureChangeReloadsOnlyInAdministratorMode) {
  restoreLogin();
  auto presenter = loadedModule();
  ASSERT_EQ(manager()->numberOfTilesInBox("deal_history"), 4);
  KVConfigurationManager::sharedMananger().setUserInAdminMode(false);
  foundation::NotificationCenter::defaultCenter().post(MTDashboardPresenter::kMerchantFeaturesDidChangeKey);
  EXPECT_EQ(manager()->numberOfTilesInBox("deal_history"), 4);
  KVConfigurationManager::sharedMananger().setUserInAdminMode(true);
  foundation::NotificationCenter::defaultCenter().post(MTDashboardPresenter::kMerchantFeaturesDidChangeKey);
  EXPECT_EQ(manager()->numberOfTilesInBox("deal_history"), 1) << "a forced load";
  settleRequests();
  EXPECT_EQ(manager()->numberOfTilesInBox("deal_history"), 4);
}

TEST_F(DashboardDataTest, TheTilePresenterShowsTheLastFormattedInfoWhenThereIsNone) {
  restoreLogin();
  auto presenter = loadedModule();
  auto tile = presenter->tileInBox("sales", 0);
  auto tilePresenter = MTDashboardTilePresenter::presenterWithConfiguredDependencies(tile);
  tilePresenter->eventReloadDisplays();
  auto shown = tilePresenter->dashboardInfo();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(tilePresenter->isUSAPI());
  ASSERT_FALSE(shown->salesAttributedSummaries.empty());
  EXPECT_NE(shown->salesAttributedSummaries[0].string().find(KVLocalizedString("dashboard_dashboard_units_sold")),
            std::string::npos);
  MTNotificationManager::postMerchantDidChangeNotification();
  tilePresenter->eventReloadDisplays();
  EXPECT_EQ(tilePresenter->dashboardInfo(), shown) << "nothing new: the last one formatted";
}

}  // namespace
}  // namespace dashboard_test
