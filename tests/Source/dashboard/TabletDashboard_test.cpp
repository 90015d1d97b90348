// The tablet dashboard in the router's split view against the sandbox's demo merchant: the
// grid, the boxes with their tiles, dots and dressing, swipes, the page kept over reuse, taps
// that open the features, the sales charts, and renders for a look.
#include <algorithm>

#include <gtest/gtest.h>

#include "Source/dashboard/Data/MTDashboardBoxDO.h"
#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/Graph/KVCircularGraph.h"
#include "Source/dashboard/Module/MTDashboardPresenter.h"
#include "Source/dashboard/Module/MTDashboardTilePresenter.h"
#include "Source/dashboard/Tablet/MTDashboardBoxCell.h"
#include "Source/dashboard/Tablet/MTDashboardViewController.h"
#include "Source/dashboard/Tablet/MTImpactReportDashboardTileViewController.h"
#include "Source/dashboard/Tablet/MTPaymentsDashboardTileViewController.h"
#include "Source/dashboard/Tablet/MTRedemptionsDashboardTileViewController.h"
#include "Source/dashboard/Tablet/MTSalesMonthDashboardTileViewController.h"
#include "Source/dashboard/Tablet/MTSalesWeekDashboardTileViewController.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"
#include "tests/Source/dashboard/DashboardFixture.h"

namespace dashboard_test {
namespace {

// Fixture for the dashboard shown in the router's detail side. A test opens the dashboard first,
// finds a box by its identifier and then a tile by its index in that box. Each of these steps may
// yield null, so its result is asserted on before the next step dereferences it.
class TabletDashboardTest : public DashboardFixture {
 protected:
  // Logged in on the tablet, the dashboard shown with its data.
  std::shared_ptr<MTDashboardViewController> openDashboard() {
    // The order matters: the login sends the requests, their answers are waited for, and then the
    // layout gives the boxes their cells. The last half second lets what that layout started move
    // on before a test looks at the screen.
    loggedInRouter(Idiom::Pad);
    settleRequests();
    settle();
    auto dashboard = std::dynamic_pointer_cast<MTDashboardViewController>(detail());
    // A non-fatal check, because ASSERT_TRUE returns void and cannot stand in a function with a
    // result. The null pointer goes back to the caller, which has to assert on it.
    EXPECT_TRUE(dashboard) << nameOf(detail());
    if (dashboard) ui::Interaction::layout();
    settle(0.5);
    return dashboard;
  }
  // Searches the grid's visible cells, so a box scrolled out of view gives null just as an unknown
  // identifier does. That is why the sales test scrolls to item 4 before it asks for "sales".
  static std::shared_ptr<MTDashboardBoxCell> boxCell(const std::shared_ptr<MTDashboardViewController>& dashboard,
                                                     const std::string& box) {
    for (const auto& cell : dashboard->collectionView()->visibleCells()) {
      auto boxCell = std::dynamic_pointer_cast<MTDashboardBoxCell>(cell);
      if (boxCell && boxCell->boxIdentifier() == box) return boxCell;
    }
    return nullptr;
  }
  // Gives null when the strip has no cell at the index or when the tile there is of another class
  // than Tile. The box itself is dereferenced unchecked and must not be null.
  template <class Tile>
  static std::shared_ptr<Tile> tileIn(const std::shared_ptr<MTDashboardBoxCell>& box, int index) {
    auto cell = std::dynamic_pointer_cast<MTDashboardBoxTileCell>(box->collectionView()->cellForItem({0, index}));
    return cell ? std::dynamic_pointer_cast<Tile>(cell->viewController()) : nullptr;
  }
};

TEST_F(TabletDashboardTest, GridSizesFollowTheOrientation) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  ui::Application::shared().rotate(ui::InterfaceOrientation::LandscapeLeft);
  // In landscape the width is shared by three columns and the height by two rows: 1024 / 3 is 341
  // in whole points, the weighty box takes two of them, 682, and 700 / 2 is 350.
  EXPECT_EQ(dashboard->itemSizeForIndexPath({0, 0}, {1024, 700}), (ui::Size{682, 350}));  // weighty
  EXPECT_EQ(dashboard->itemSizeForIndexPath({0, 1}, {1024, 700}), (ui::Size{341, 350}));
  ui::Application::shared().rotate(ui::InterfaceOrientation::Portrait);
  // In portrait there are three rows of 960 / 3 = 320. The first box spans the full 768, while the
  // box at index 2 takes half of it, 384.
  EXPECT_EQ(dashboard->itemSizeForIndexPath({0, 0}, {768, 960}), (ui::Size{768, 320}));
  EXPECT_EQ(dashboard->itemSizeForIndexPath({0, 2}, {768, 960}), (ui::Size{384, 320}));
  EXPECT_EQ(dashboard->collectionView()->numberOfItems(0), 5);
}

TEST_F(TabletDashboardTest, BoxesShowTheirTilesDotsAndDressing) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  auto deals = boxCell(dashboard, "deal_history");
  ASSERT_TRUE(deals);
  EXPECT_EQ(deals->collectionView()->numberOfItems(0), 4);
  EXPECT_EQ(deals->pageControl()->numberOfPages(), 4);
  EXPECT_EQ(deals->descriptionButton()->accessibilityLabel(), "dashboard_deal_history");
  EXPECT_EQ(deals->descriptionButton()->titleLabel()->text(), "Campaigns");
  EXPECT_EQ(deals->groupLabel()->text(), "All campaigns");
  auto summary = tileIn<MTRedemptionsDashboardTileViewController>(deals, 0);
  ASSERT_TRUE(summary);
  EXPECT_NE(summary->soldLabel()->text(), "--");
  ASSERT_TRUE(summary->circularGraph());
  // The strip's item fills the cell inside its insets.
  const auto item = std::static_pointer_cast<ui::CollectionViewFlowLayout>(deals->collectionView()->collectionViewLayout())->itemSize;
  EXPECT_EQ(item.width, deals->width() - 20);
  EXPECT_EQ(item.height, deals->height() - 80);

  // One tile: no dots.
  auto impact = boxCell(dashboard, "impactreport");
  ASSERT_TRUE(impact);
  const int impactTiles = impact->collectionView()->numberOfItems(0);
  // Written to hold for whatever number of tiles the report brings: one tile expects 0 pages,
  // three tiles expect 3.
  EXPECT_EQ(impact->pageControl()->numberOfPages(), impactTiles == 1 ? 0 : impactTiles);
  auto impactTile = tileIn<MTImpactReportDashboardTileViewController>(impact, 0);
  ASSERT_TRUE(impactTile);
  EXPECT_EQ(impactTile->subtitle(), "Last 30 days");
  EXPECT_EQ(impact->groupLabel()->text(), "Last 30 days");

  // The payments box's icon is tinted as a template: its card shows through the square instead
  // of a plain square of the tint.
  auto payments = boxCell(dashboard, "payments");
  ASSERT_TRUE(payments);
  ui::Interaction::layout();
  // The icon's rectangle is taken relative to the window, because the pixels are read from a
  // picture of the whole window. The layout just before keeps the rectangle and the picture in
  // step.
  const ui::Rect icon = payments->iconImageView()->convertRectTo(payments->iconImageView()->bounds(), nullptr);
  ASSERT_GT(icon.width(), 10);
  auto image = ui::Renderer::render(*window_, 2);
  ASSERT_TRUE(image);
  // Takes a point on a 30 by 30 grid laid over the icon, whatever its real size, and doubles it
  // for the render scale of 2. For an icon 30 wide starting at 100, x = 15 reads pixel column 2 *
  // (100 + 15) = 230.
  auto at = [&](double x, double y) {
    return image->pixelAt(static_cast<int>(2 * (icon.minX() + icon.width() * x / 30)),
                          static_cast<int>(2 * (icon.minY() + icon.height() * y / 30)));
  };
  // The first point lies near the left edge, on the square, the second in the middle, on the
  // card's stripe. Were the icon filled with one plain tint, both would have the same green and
  // the difference of 0.3 would be missing.
  const ui::Color square = at(3, 15), stripe = at(15, 12.8);
  EXPECT_GT(stripe.green, square.green + 0.3) << "the card's stripe is drawn in the square's tint";
}

TEST_F(TabletDashboardTest, SwipesReportTheNewPageAndThePageSurvivesReuse) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  auto deals = boxCell(dashboard, "deal_history");
  ASSERT_TRUE(deals);
  // Opening the dashboard has recorded events of its own, so they are dropped before the swipe is
  // judged.
  recorder_->events.clear();
  deals->collectionView()->drag({-400, 0}, {1, 0});  // the finger to the left: the content moves on;
  settle(1);

  EXPECT_EQ(deals->visibleTileIndex(), 1);
  EXPECT_EQ(deals->pageControl()->currentPage(), 1);
  EXPECT_EQ(recorder_->with("GA:DASHBOARD/SWIPE"), std::vector<std::string>{"GA:DASHBOARD/SWIPE_TILE_TO_PAGE/deal_history/1"});
  EXPECT_EQ(deals->groupLabel()->text(), "Campaigns") << "a deal's tile names the box so";

  // Dragging back and forth to the same page sends nothing.
  deals->collectionView()->drag({-30, 0}, {0, 0});
  // A drag of 30 points is too short to turn the page, so the strip settles back on page 1. The
  // swipe event is tied to a change of page, not to the end of a drag, so the count stays at one.
  settle(1);
  EXPECT_EQ(recorder_->with("GA:DASHBOARD/SWIPE").size(), 1u);

  // Reuse keeps the page for the next set-up of that box.
  auto presenter = dashboard->presenter();
  // Called by hand in place of the grid recycling the cell. The cell has to hand its page to the
  // presenter here, since the cell's own state does not last into its next use.
  deals->prepareForReuse();
  EXPECT_EQ(presenter->restoreFirstVisibleTileIndexInBox("deal_history"), 1);
  EXPECT_EQ(presenter->boxAtIndex(0)->firstVisibleTileIndex(), 1);
  dashboard->collectionView()->reloadData();
  ui::Interaction::layout();
  settle(0.5);
  // The reload may have put another cell in place of the old one, so the box is looked up again
  // instead of reusing `deals`.
  auto again = boxCell(dashboard, "deal_history");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->visibleTileIndex(), 1);
  EXPECT_EQ(again->pageControl()->currentPage(), 1);
}

// The mouse wheel over a box: a vertical wheel scrolls the dashboard and leaves the box's page;
// a horizontal wheel, or Shift with the vertical wheel, turns the box's page (as a drag does).
TEST_F(TabletDashboardTest, AVerticalWheelOverABoxScrollsTheDashboardAndAHorizontalOneTurnsTheBox) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  auto impact = boxCell(dashboard, "impactreport");
  ASSERT_TRUE(impact);
  // Both conditions are needed for the test to mean anything: with a single tile a horizontal
  // wheel has no page to turn to, and a grid that fits its frame has nowhere to scroll.
  ASSERT_GT(impact->collectionView()->numberOfItems(0), 1);
  auto grid = dashboard->collectionView();
  ASSERT_GT(grid->maximumContentOffset().y, grid->minimumContentOffset().y) << "the dashboard scrolls";
  const double top = grid->contentOffset().y;
  ASSERT_TRUE(ui::Interaction::wheel(impact, {0, 40}));
  ASSERT_TRUE(ui::Interaction::wheel(impact, {0, 40}));
  settle(1);
  // Two turns of 40 add up to 80, cut off at the end of the grid. From an offset of 0 with a
  // maximum of 50 the expected value is 50.
  EXPECT_EQ(grid->contentOffset().y, std::min(top + 80, grid->maximumContentOffset().y));
  EXPECT_EQ(impact->visibleTileIndex(), 0) << "the box keeps its page";
  ASSERT_TRUE(ui::Interaction::wheel(impact, {0, -80}));
  settle(1);
  // One turn of -80 undoes both earlier ones. If the way down was cut short, the way back
  // overshoots and is stopped at the top, so the offset is the same in either case.
  EXPECT_EQ(grid->contentOffset().y, std::max(top, grid->minimumContentOffset().y)) << "back at the top";
  // Kept so that the end of the test can show that neither page turn moved the grid.
  const double dashboardAt = grid->contentOffset().y;
  ASSERT_TRUE(ui::Interaction::wheel(impact, {80, 0}));
  settle(1);
  EXPECT_EQ(impact->visibleTileIndex(), 1) << "a horizontal wheel turns the box";
  // With Shift held the vertical amount acts along the strip: -80 goes back one page, from 1 to 0.
  ASSERT_TRUE(ui::Interaction::wheel(impact, {0, -80}, ui::KeyModifier::Shift));
  settle(1);
  EXPECT_EQ(impact->visibleTileIndex(), 0) << "so does Shift with the wheel";
  EXPECT_EQ(grid->contentOffset().y, dashboardAt);
}

TEST_F(TabletDashboardTest, TappingABoxOpensItsFeature) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  struct Case {
    const char* box;
    const char* action;
    const char* screen;
  };
  for (const auto& c : {Case{"payments", "PAYMENT_CLICK", "MTPaymentHistoryViewController"},
                        Case{"reviews", "FEEDBACK_CLICK", "FeedbackListViewController"},
                        Case{"deal_history", "REDEMPTION_CLICK", "MTDealsViewController"}}) {
    // The tap of the previous case left a feature's screen in the detail side, so each case goes
    // back to the module at index 0 first.
    router_->presentModuleWithIndex(0, false);
    settleRequests();
    settle();
    // The controller is read again after the switch, as the one found earlier need not be the one
    // now shown.
    dashboard = std::dynamic_pointer_cast<MTDashboardViewController>(detail());
    ASSERT_TRUE(dashboard) << c.box;
    ui::Interaction::layout();
    settle(0.5);
    // Cleared after the way back to the dashboard, so that the exact comparison below sees just
    // what the tap records.
    recorder_->events.clear();
    auto box = boxCell(dashboard, c.box);
    ASSERT_TRUE(box) << c.box;
    box->collectionView()->tapItem({0, 0});
    settleRequests();
    settle();
    // The whole list is compared, so an extra event, a missing one or a swapped order fails: the
    // feature's own click comes first, then the successful selection of the box.
    EXPECT_EQ(recorder_->with("GA:DASHBOARD/"),
              (std::vector<std::string>{std::string("GA:DASHBOARD/") + c.action + "/-/-",
                                        std::string("GA:DASHBOARD/SUCCESSFUL_BOX_SELECTION/") + c.box + "/-"}));
    EXPECT_EQ(nameOf(detail()), c.screen) << c.box;
  }
}

TEST_F(TabletDashboardTest, WeekBarsGrowOnceAndTheMonthRedrawsEveryTime) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  // The sales box is the fifth item and may lie below the visible part, where boxCell would not
  // find it.
  dashboard->collectionView()->scrollToItem({0, 4}, ui::CollectionViewScrollPosition::Top, false);
  ui::Interaction::layout();
  settle(0.5);
  auto sales = boxCell(dashboard, "sales");
  ASSERT_TRUE(sales);
  auto week = tileIn<MTSalesWeekDashboardTileViewController>(sales, 0);
  ASSERT_TRUE(week);
  // The steps below are timed to fractions of a second from the first displayInfo, so the animator
  // is reset before it.
  ui::Animator::shared().reset();

  std::vector<foundation::Date> days;
  // Seven days, oldest first: i = 0 is six days ago and i = 6 is now. The bars use the same order,
  // so an index into the values is an index into the days too.
  for (int i = 0; i < 7; ++i) days.push_back(foundation::Date::now().addingTimeInterval(-86400.0 * (6 - i)));
  // Five values for seven days on purpose: bars 5 and 6 have a day but no value.
  auto info = MTDashboardInfoDO::infoWithSalesValues(std::vector<std::int64_t>{4, 0, 9, 20, 40}, days);
  // The presenter has to format the info before the tile shows it. It fills in the maximum that
  // the bar heights are divided by and the summaries compared further down.
  week->presenter()->formatInfoDO(info);
  ASSERT_EQ(info->salesMaxValue, 40);
  week->displayInfo(info);
  // First the day names fade in, then the bars grow, then the summaries fade in.
  EXPECT_EQ(week->barHeightConstraints()[3]->constant(), 0);
  EXPECT_EQ(week->barHeaderLabels()[0]->alpha(), 0);
  // The clock is moved by hand through the three stages: 0.45 s sees the day names in, 0.6 s more
  // the bars grown, and another 0.7 s the summaries. A longer stage in the tile needs a longer
  // step here.
  foundation::RunLoop::main().advance(0.45);
  EXPECT_EQ(week->barFooterViews()[0]->alpha(), 1);
  foundation::RunLoop::main().advance(0.6);
  EXPECT_DOUBLE_EQ(week->barHeightConstraints()[3]->constant(), 75.5);  // 151 × 20 / 40
  // This bar holds the maximum, 40, so it takes the full height of 151.
  EXPECT_DOUBLE_EQ(week->barHeightConstraints()[4]->constant(), 151);
  EXPECT_EQ(week->barHeightConstraints()[5]->constant(), 0) << "beyond the values: as reset";
  foundation::RunLoop::main().advance(0.7);
  EXPECT_EQ(week->barHeaderLabels()[0]->alpha(), 1);
  EXPECT_EQ(week->barHeaderLabels()[2]->attributedText()->string().substr(0, 3), info->salesAttributedSummaries[2].string().substr(0, 3));
  EXPECT_TRUE(week->noResultsLabel()->isHidden());
  // The constraint's constant alone would not show that a layout followed, so the view's frame is
  // checked as well.
  EXPECT_EQ(week->barViews()[3]->frame().height(), 75.5);

  // The same info again: nothing fades out.
  week->displayInfo(info);
  // Read without moving the clock: a new run would hide the summaries at once, as the first
  // display did, and the alpha would be 0 here.
  EXPECT_EQ(week->barHeaderLabels()[0]->alpha(), 1);
  EXPECT_DOUBLE_EQ(week->barHeightConstraints()[3]->constant(), 75.5);

  // No sales: grey stubs and the empty text.
  auto none = MTDashboardInfoDO::infoWithSalesValues(std::nullopt, days);
  week->presenter()->formatInfoDO(none);
  week->displayInfo(none);
  // Longer than the 1.75 s of the three stages above, so that whatever this display started has
  // ended.
  foundation::RunLoop::main().advance(2);
  EXPECT_EQ(week->barHeightConstraints()[0]->constant(), 5);
  EXPECT_FALSE(week->noResultsLabel()->isHidden());
  EXPECT_EQ(week->noResultsLabel()->text(), "No vouchers were sold on these days");

  // The month: the reference height scales the bars; its axis shows the three amounts.
  sales->collectionView()->drag({-700, 0}, {1, 0});
  settle(1);
  auto month = tileIn<MTSalesMonthDashboardTileViewController>(sales, 1);
  ASSERT_TRUE(month);
  std::vector<foundation::Date> monthDays;
  for (int i = 0; i < 30; ++i) monthDays.push_back(foundation::Date::now().addingTimeInterval(-86400.0 * (29 - i)));
  // Two values for thirty days, with a maximum of 45. The bars after the second have no value and
  // are expected to stay at 0.
  auto monthInfo = MTDashboardInfoDO::infoWithSalesValues(std::vector<std::int64_t>{10, 45}, monthDays);
  month->presenter()->formatInfoDO(monthInfo);
  month->displayInfo(monthInfo);
  EXPECT_EQ(month->amountLabels()[2]->alpha(), 0);
  foundation::RunLoop::main().advance(0.6);
  // The full height is read from the tile's own constraint, so the expectations follow its layout.
  // A reference of 90 would give the first bar 90 * 10 / 45 = 20 and the second bar all 90.
  const double full = month->heightReferenceConstraint()->constant();
  EXPECT_DOUBLE_EQ(month->barHeightConstraints()[0]->constant(), full * 10 / 45);
  EXPECT_DOUBLE_EQ(month->barHeightConstraints()[1]->constant(), full);
  EXPECT_EQ(month->barHeightConstraints()[2]->constant(), 0);
  foundation::RunLoop::main().advance(0.7);
  EXPECT_EQ(month->amountLabels()[2]->alpha(), 1);
  EXPECT_EQ(month->amountLabels()[0]->text(), "0");
  // The middle amount for a maximum of 45 is 20, not the exact half of 22.5.
  EXPECT_EQ(month->amountLabels()[1]->text(), "20");
  EXPECT_EQ(month->amountLabels()[2]->text(), "45");
  // The same info object as before, yet the amounts are hidden at once. The week tile, given its
  // own info again, kept its summaries.
  month->displayInfo(monthInfo);
  EXPECT_EQ(month->amountLabels()[2]->alpha(), 0) << "the month hides and grows again";
}

TEST_F(TabletDashboardTest, TileStates) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  auto summary = tileIn<MTRedemptionsDashboardTileViewController>(boxCell(dashboard, "deal_history"), 0);
  ASSERT_TRUE(summary);
  auto presenter = summary->presenter();

  // A new share animates its ring over 2 s; meanwhile an appearance asks for nothing.
  auto info = presenter->formatInfoDO(MTDashboardInfoDO::infoWithUnitsSold(8, 2, 6, std::nullopt));
  summary->displayInfo(info);
  auto ring = summary->circularGraph();
  // The ring's value is a share between 0 and 1: 2 of the 8 units sold are redeemed, 2 / 8 = 0.25.
  EXPECT_DOUBLE_EQ(ring->value(), 0.25);
  EXPECT_TRUE(ring->hasTimer());
  foundation::RunLoop::main().advance(0.5);
  EXPECT_TRUE(ring->running());
  // Called as an appearance would, half a second into the animation. The ring is compared by
  // pointer, because a replaced ring would begin its animation anew.
  summary->fillData();
  EXPECT_EQ(summary->circularGraph(), ring) << "no reload cut the ring short";
  // With the earlier 0.5 s this makes 2.5 s, past the end of the 2 s animation.
  foundation::RunLoop::main().advance(2);
  EXPECT_FALSE(ring->running());
  // The same share again keeps the ring; a share of 0 makes a new, empty one.
  summary->displayInfo(presenter->formatInfoDO(MTDashboardInfoDO::infoWithUnitsSold(8, 2, 6, std::nullopt)));
  EXPECT_EQ(summary->circularGraph(), ring);
  // Nothing sold is the edge case of the share, 0 of 0. The ring is expected to show exactly 0.
  summary->displayInfo(presenter->formatInfoDO(MTDashboardInfoDO::infoWithUnitsSold(0, 0, 0, std::nullopt)));
  EXPECT_NE(summary->circularGraph(), ring);
  EXPECT_EQ(summary->circularGraph()->value(), 0);
  // Without a percentage text its title and sign fade out.
  auto blank = MTDashboardInfoDO::infoWithUnitsSold(8, 2, 6, std::nullopt);
  // Emptied by hand, and the info goes straight to the tile without the presenter, whose
  // formatting could fill the text in again.
  blank->formattedPercentageRedeemed = "";
  summary->displayInfo(blank);
  EXPECT_EQ(summary->percentageRedeemedSymbolLabel()->alpha(), 0);
  EXPECT_EQ(summary->percentageRedeemedTitleLabel()->alpha(), 0);

  // A weighty payment tile without payments: centred, and the no-payments title.
  auto paymentTile = std::make_shared<MTPaymentsDashboardTileViewController>();
  auto none = MTDashboardInfoDO::infoWithPaymentAmount(0, "USD", std::nullopt);
  none->tileIsWeighty = true;
  paymentTile->displayInfo(none);
  EXPECT_EQ(paymentTile->paymentTitleLabel()->text(), "No payments yet");
  EXPECT_EQ(paymentTile->paymentLabel()->textAlignment(), ui::TextAlignment::Center);

  // Impact tiles name their period in the box's subtitle.
  auto impactTile = std::make_shared<MTImpactReportDashboardTileViewController>();
  // The arguments are the views of the last 30 days, of the last 7 days and of yesterday. Each
  // call here gives one figure at most, which settles the period the tile has to name.
  impactTile->displayInfo(MTDashboardInfoDO::infoWithImpact30Days(std::nullopt, 7413, std::nullopt));
  EXPECT_EQ(impactTile->preferredGroupTitle(), "Last 7 days");
  EXPECT_EQ(impactTile->unitsLabel()->text(), "7,413");
  EXPECT_EQ(impactTile->periodLabel()->text(), "views on Kolvane in the last 7 days");
  impactTile->displayInfo(MTDashboardInfoDO::infoWithImpact30Days(std::nullopt, std::nullopt, 12));
  EXPECT_EQ(impactTile->preferredGroupTitle(), "Yesterday");
  // The order of the calls matters: with no figure the tile leaves its subtitle alone, so
  // "Yesterday" below is what the call before this one set.
  impactTile->displayInfo(MTDashboardInfoDO::infoWithImpact30Days(std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(impactTile->unitsLabel()->text(), "- - -");
  EXPECT_EQ(impactTile->periodLabel()->text(), "No views in the last 30 days");
  EXPECT_EQ(impactTile->preferredGroupTitle(), "Yesterday") << "the subtitle stays";
}

// A pull to refresh while the impact report is still on its way: the report that comes after it
// is the merchant's all the same and fills the impact box, also when the refresh's own request
// for it fails.
TEST_F(TabletDashboardTest, AnImpactReportThatComesAfterAPullToRefreshFillsItsBox) {
  const auto bakery = sandbox().data().merchantWithId("10001").value_or(foundation::Json::object()).value("uuid", "?");
  const std::string bestof = "v2/merchants/" + bakery + "/deals/performance/bestof";
  // The two faults are used up in the order they are scripted: the login's request for the report
  // is held back for a second, and the refresh's request gets the 503.
  sandbox().script("GET", bestof, sandbox::Fault::delay(1.0));
  sandbox().script("GET", bestof, sandbox::Fault::withStatus(503));
  // openDashboard is not used here, because it waits for the open requests and the delayed report
  // would be in before the pull.
  loggedInRouter(Idiom::Pad);
  auto dashboard = std::dynamic_pointer_cast<MTDashboardViewController>(detail());
  ASSERT_TRUE(dashboard) << nameOf(detail());
  ui::Interaction::layout();
  // The precondition of the whole case: one request has gone out and has not been answered when
  // the refresh starts.
  ASSERT_EQ(sentCount("/deals/performance/bestof"), 1u);
  ASSERT_NE(openRequests().find("/deals/performance/bestof"), std::string::npos) << "the report is still on its way";
  dashboard->refreshControl()->pull();
  settleRequests();
  settle();
  ui::Interaction::layout();
  // Exactly two requests, the second of which failed. The figures checked below can therefore come
  // from nowhere but the delayed first answer.
  EXPECT_EQ(requestsTo("deals/performance/bestof").size(), 2u);
  auto box = boxCell(dashboard, "impactreport");
  ASSERT_TRUE(box);
  auto impact = tileIn<MTImpactReportDashboardTileViewController>(box, 0);
  ASSERT_TRUE(impact);
  EXPECT_EQ(impact->unitsLabel()->text(), "31,761");
  EXPECT_EQ(impact->periodLabel()->text(), "views on Kolvane in the last 30 days");
  EXPECT_EQ(box->collectionView()->numberOfItems(0), 3) << "with the week's and yesterday's tiles";
}

// The payments tile words the last payment's date by where the payment stands.
class TabletLastPaymentTest : public TabletDashboardTest, public ::testing::WithParamInterface<LastPaymentWording> {};

TEST_P(TabletLastPaymentTest, TheLastPaymentIsWordedByItsStatus) {
  // Set before the dashboard opens, since the login is what fetches the payment.
  setLastPaymentStatus(GetParam().status);
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  auto box = boxCell(dashboard, "payments");
  ASSERT_TRUE(box);
  auto tile = tileIn<MTPaymentsDashboardTileViewController>(box, 0);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->paymentLabel()->text(), "$964");
  EXPECT_EQ(tile->paymentTitleLabel()->text(), GetParam().words + lastPaymentDateText());
  render(std::string("tablet-last-payment-") + GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Statuses, TabletLastPaymentTest, ::testing::ValuesIn(kLastPaymentWordings),
                         lastPaymentWordingLabel);

TEST_F(TabletDashboardTest, RendersOfTheTabletDashboard) {
  for (auto orientation : {ui::InterfaceOrientation::LandscapeLeft, ui::InterfaceOrientation::Portrait}) {
    // Idiom and orientation are in place before the login, so that the dashboard is laid out for
    // them from its first pass.
    ui::Application::shared().setIdiom(Idiom::Pad);
    ui::Application::shared().rotate(orientation);
    auto dashboard = openDashboard();
    ASSERT_TRUE(dashboard);
    settle(3);  // the rings and bars finish
    const std::string name = orientation == ui::InterfaceOrientation::Portrait ? "tablet-portrait" : "tablet-landscape";
    render(name);
    // Every box's second page too.
    for (const char* box : {"deal_history", "reviews", "payments", "sales", "impactreport"}) {
      // Skips a box that is not visible in this orientation as well as one with a single tile,
      // which has no second page.
      if (auto cell = boxCell(dashboard, box); cell && cell->collectionView()->numberOfItems(0) > 1) {
        // Drags by nearly the whole width of the strip, which lands on the next page: a strip 500
        // wide is dragged by 490.
        cell->collectionView()->drag({-(cell->collectionView()->width() - 10), 0}, {1, 0});
      }
    }
    settle(3);
    render(name + "-second-tiles");
    dashboard->collectionView()->scrollToItem({0, 4}, ui::CollectionViewScrollPosition::Bottom, false);
    ui::Interaction::layout();
    settle(0.5);
    if (auto sales = boxCell(dashboard, "sales")) {
      // The loop above may have left this box on its second tile, so it goes back to the week
      // before that picture is taken.
      sales->collectionView()->scrollToItem({0, 0}, ui::CollectionViewScrollPosition::Left, false);
      settle(3);
      render(name + "-sales-week");
      sales->collectionView()->drag({-(sales->collectionView()->width() - 10), 0}, {1, 0});
      settle(3);
      render(name + "-sales-month");
    }
    // Each orientation logs in anew. Open requests are waited for first, so that no answer reaches
    // the next round, and then the window and the router are let go before the data is reset.
    settleRequests();
    window_.reset();
    router_.reset();
    resetDashboardData();
  }
}

}  // namespace
}  // namespace dashboard_test
