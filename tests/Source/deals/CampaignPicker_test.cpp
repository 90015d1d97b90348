/*
 * Runs the campaign picker against the sandbox's deals, on the phone and on the tablet. A test
 * puts deals into the merchant's data, logs in, opens the picker over a plain screen that stands
 * for the voucher filter, and waits for rows before it looks at anything. The check mark is read
 * from the cells, the requests from the sandbox's log, and the result from a recording delegate
 * once the back button is tapped. Bringing the last row into view asks for the next page, so
 * merely looking at rows can send requests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <algorithm>
#include <vector>

#include "Source/deals/DealList/DealListError.h"
#include "Source/deals/DealList/DealListPresenter.h"
#include "Source/deals/DealList/DealListTableViewCell.h"
#include "Source/deals/DealList/DealListViewController.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "sandbox/Fault.h"
#include "tests/Source/deals/DealsTestSupport.h"

namespace {

// Keeps the returned UUIDs in order, so a test can tell a single return from a repeated one, and
// an empty list from a wrong choice.
class RecordingPickerDelegate : public DealListDelegate {
 public:
  void dealListDidReturnWithCampaign(const std::string& campaignUUID) override { returned.push_back(campaignUUID); }
  std::vector<std::string> returned;
};


class CampaignPickerTest : public DealsSandboxTest, public ::testing::WithParamInterface<ui::UserInterfaceIdiom> {
 protected:
  void SetUp() override {
    DealsSandboxTest::SetUp();
    useIdiom(GetParam());
  }

  // `count` deals "Campaign 0" ... in the merchant's data.
  void giveBlueDoorDeals(int count) {
    // The number ties everything together: deal i has dealId(i) and the title "Campaign i", and
    // stands in row i as long as the list keeps this order.
    std::vector<foundation::Json> deals;
    for (int i = 0; i < count; ++i) {
      deals.push_back(demoDeal(dealId(i), "Campaign " + std::to_string(i), "2026-01-01T10:00:00Z"));
    }
    setBlueDoorDeals(deals);
  }

  // The picker as the voucher filter opens it: pushed over the filter screen.
  void openPicker(const std::optional<std::string>& preselected) {
    filter_ = std::make_shared<ui::ViewController>();
    navigation_ = show(filter_);
    picker_ = DealListPresenter::presenterWithConfiguredDependencies();
    // The preselected deal and the delegate are set before the picker is presented, so that they
    // are in place when the first page arrives. The fixture keeps the delegate alive for the
    // length of the test.
    picker_->setPreselectedDeal(preselected);
    delegate_ = std::make_shared<RecordingPickerDelegate>();
    picker_->setDelegate(delegate_);
    picker_->presentViewFromViewController(filter_, MTPresentationStylePush);
    settle();
    screen_ = std::dynamic_pointer_cast<DealListViewController>(navigation_->topViewController());
    ASSERT_TRUE(screen_);
  }
  void waitForRows(int rows) {
    // Waits for at least this many rows, so a further page that arrives early does not make it
    // miss its moment.
    answer([&] { return screen_->tableView()->numberOfRows(0) >= rows; });
  }
  std::shared_ptr<DealListTableViewCell> row(int index) {
    // The row is scrolled into view first, because a row off the screen has no cell to return. As
    // a side effect, asking for the last row loads the next page.
    screen_->tableView()->scrollToRow(ui::IndexPath::forRow(index, 0), ui::TableViewScrollPosition::Middle, false);
    settle(0.1);
    return std::dynamic_pointer_cast<DealListTableViewCell>(screen_->tableView()->cellForRow(ui::IndexPath::forRow(index, 0)));
  }
  std::vector<int> checkedRows() {
    std::vector<int> checked;
    // Goes through the whole list with row(), so it scrolls the table to its end and may start a
    // page request. The number of rows is read on each turn, as it can grow meanwhile.
    for (int i = 0; i < screen_->tableView()->numberOfRows(0); ++i) {
      if (auto cell = row(i); cell && !cell->checkmarkImageView()->isHidden()) checked.push_back(i);
    }
    return checked;
  }
  // No page request runs (the last row may have asked for a further, empty page).
  void waitUntilIdle() {
    answer([&] {
      // A key missing from the map counts as idle, the same as one set to false.
      const auto& requesting = picker_->isRequestingContent();
      auto it = requesting.find(DealListPresenter::kContentKey);
      return it == requesting.end() || !it->second;
    });
  }
  void goBack() {
    auto back = screen_->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(back);
    ASSERT_TRUE(ui::Interaction::tapBarButtonItem(back));
    settle();
  }

  std::shared_ptr<ui::ViewController> filter_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<DealListPresenter> picker_;
  std::shared_ptr<RecordingPickerDelegate> delegate_;
  std::shared_ptr<DealListViewController> screen_;
};

INSTANTIATE_TEST_SUITE_P(Idioms, CampaignPickerTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad),
                         deals_test::idiomLabel);

TEST_P(CampaignPickerTest, PagesOfTwentyInTheFilterContextAndThePreselectedCampaignCheckedOnceLoaded) {
  // 45 deals make pages of 20, 20 and 5. Campaign 30 is thus the eleventh of page 2 and unknown to
  // the list after page 1.
  giveBlueDoorDeals(45);
  logInOwner();
  openPicker(dealId(30));
  waitForRows(20);
  const auto first = sandbox().requests("GET", dealsPath()).front();
  EXPECT_EQ(first.queryValue("per_page"), "20");
  EXPECT_EQ(first.queryValue("page"), "1");
  EXPECT_EQ(first.queryValue("show"), "deal");
  EXPECT_EQ(screen_->listTitleLabel()->text(), "Choose the campaign to show vouchers of");
  // Page 1 does not hold the campaign: nothing is checked yet.
  EXPECT_FALSE(screen_->selectedIndexPath());
  snapshot("picker");
  // The last row asks for page 2, which holds it.
  row(19);
  waitForRows(40);
  EXPECT_EQ(sandbox().requests("GET", dealsPath()).at(1).queryValue("page"), "2");
  EXPECT_EQ(screen_->selectedIndexPath(), std::optional<ui::IndexPath>(ui::IndexPath::forRow(30, 0)));
  EXPECT_EQ(checkedRows(), (std::vector<int>{30}));
  row(39);
  waitForRows(45);
  EXPECT_EQ(screen_->tableView()->numberOfRows(0), 45);
  goBack();
  EXPECT_EQ(delegate_->returned, (std::vector<std::string>{dealId(30)}));
  EXPECT_EQ(navigation_->topViewController(), filter_);
}

TEST_P(CampaignPickerTest, TappingMovesTheCheckMarkAndGoingBackReturnsTheChosenUUID) {
  giveBlueDoorDeals(5);
  logInOwner();
  openPicker(dealId(1));
  waitForRows(5);
  EXPECT_EQ(checkedRows(), (std::vector<int>{1}));
  // Cleared after the scrolling of checkedRows, so that the log holds nothing but what the taps
  // cause.
  screen_->tableView()->clearUpdateLog();
  screen_->tableView()->tapRow(ui::IndexPath::forRow(1, 0));
  settle();
  // The checked row again: nothing changes, nothing reloads.
  EXPECT_TRUE(screen_->tableView()->updateLog().empty());
  screen_->tableView()->tapRow(ui::IndexPath::forRow(3, 0));
  settle();
  const auto& log = screen_->tableView()->updateLog();
  // The reload is the middle one of three records and names both rows, the one losing the mark and
  // the one gaining it. Reloading just the new row would leave two marks on the screen.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].kind, ui::UpdateRecord::Kind::ReloadRows);
  EXPECT_EQ(log[1].indexPaths, (std::vector<ui::IndexPath>{ui::IndexPath::forRow(1, 0), ui::IndexPath::forRow(3, 0)}));
  EXPECT_EQ(log[1].animation, ui::RowAnimation::None);
  EXPECT_EQ(checkedRows(), (std::vector<int>{3}));
  snapshot("picker-checked");
  // The tap alone tells the delegate nothing; the choice goes out when the screen is left.
  EXPECT_TRUE(delegate_->returned.empty());
  goBack();
  EXPECT_EQ(delegate_->returned, (std::vector<std::string>{dealId(3)}));
}

// The back chevron is drawn in the green of the other screens' bars: its image is drawn from its
// shape in the item's tint, not in the image's own black.
TEST_P(CampaignPickerTest, TheBackChevronIsGreen) {
  giveBlueDoorDeals(1);
  logInOwner();
  openPicker(dealId(0));
  waitForRows(1);
  auto back = screen_->navigationItem()->leftBarButtonItem();
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->image());
  EXPECT_EQ(back->image()->renderingMode(), ui::ImageRenderingMode::AlwaysTemplate);
  EXPECT_EQ(back->tintColor(), std::optional<ui::Color>(UIColorMerchant::MTKolvaneGreenColor()));
  // What the bar shows at its left end: a green chevron, nothing black.
  ui::Interaction::layout();
  auto bar = navigation_->navigationBar();
  ASSERT_TRUE(bar);
  const ui::Rect frame = bar->convertRectTo(bar->bounds(), nullptr);
  constexpr double kScale = 2;
  auto image = ui::Renderer::render(*window_, kScale);
  ASSERT_TRUE(image);
  if (const char* dir = std::getenv("MC_DEALS_PNG_DIR")) image->writePNG(std::string(dir) + "/" + idiom_ + "-chevron.png");
  int green = 0, dark = 0;
  // Half a point is one pixel at scale 2, so this walks pixel by pixel over the first 44 points of
  // the bar. The bar's last point in height is left out of the count.
  for (double y = frame.minY(); y < frame.maxY() - 1; y += 0.5) {
    for (double x = frame.minX(); x < frame.minX() + 44; x += 0.5) {
      const ui::Color c = image->pixelAt(static_cast<int>(x * kScale), static_cast<int>(y * kScale));
      if (c.alpha < 0.5) continue;
      // Green has to stand out from both other channels. White, with all three at 1, counts
      // neither as green nor as dark.
      if (c.green > c.red + 0.2 && c.green > c.blue + 0.1) ++green;
      if (c.red < 0.3 && c.green < 0.3 && c.blue < 0.3) ++dark;
    }
  }
  EXPECT_GT(green, 10) << "the chevron drawn in green";
  EXPECT_EQ(dark, 0) << "no black chevron";
}

TEST_P(CampaignPickerTest, TheCheckMarkFollowsTheCampaignWhenARefreshReordersTheList) {
  giveBlueDoorDeals(4);
  logInOwner();
  openPicker(std::nullopt);
  waitForRows(4);
  EXPECT_TRUE(checkedRows().empty());
  screen_->tableView()->tapRow(ui::IndexPath::forRow(2, 0));
  settle();
  // The back end now lists the deals the other way round.
  std::vector<foundation::Json> reversed;
  // The new order is 3, 2, 1, 0, which moves the chosen Campaign 2 from row 2 to row 1. A mark
  // remembered by its row would end up on Campaign 1.
  for (int i = 3; i >= 0; --i) reversed.push_back(demoDeal(dealId(i), "Campaign " + std::to_string(i), "2026-01-01T10:00:00Z"));
  setBlueDoorDeals(reversed);
  waitUntilIdle();
  // Counted after the list has gone idle, or a late page request would pass for the refresh.
  const auto before = requestCount(dealsPath());
  screen_->refreshControl()->pull();
  // The request count rises before the answer has reached the table, so the title in the first row
  // is awaited as well.
  answer([&] { return requestCount(dealsPath()) > before && row(0) && row(0)->titleLabel()->text() == "Campaign 3"; });
  EXPECT_EQ(checkedRows(), (std::vector<int>{1}));
  goBack();
  EXPECT_EQ(delegate_->returned, (std::vector<std::string>{dealId(2)}));
}

TEST_P(CampaignPickerTest, AFailedPageOffersARetryThatAsksForItAgainAndAFailedRefreshKeepsTheRows) {
  giveBlueDoorDeals(3);
  logInOwner();
  // Scripted before the picker opens, so that it meets the request for page 1. It is used up by
  // that one request, and the retry gets the real answer.
  sandbox().script("GET", dealsPath(), sandbox::Fault::withStatus(500));
  openPicker(dealId(0));
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), std::optional<std::string>("Something went wrong"));
  EXPECT_EQ(alert->message(), std::optional<std::string>("The request could not be completed. Please try again."));
  snapshot("picker-error");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Retry"));
  waitForRows(3);
  const auto requests = sandbox().requests("GET", dealsPath());
  ASSERT_GE(requests.size(), 2u);
  // The retry repeats the page that failed and does not move on to page 2.
  EXPECT_EQ(requests[1].queryValue("page"), "1");
  EXPECT_EQ(checkedRows(), (std::vector<int>{0}));
  // A refresh that fails keeps the rows and the check mark.
  waitUntilIdle();
  // With a page request still running, this fault could be spent on that request and the refresh
  // would succeed.
  sandbox().script("GET", dealsPath(), sandbox::Fault::withStatus(500));
  screen_->refreshControl()->pull();
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Dismiss"));
  settle();
  EXPECT_EQ(screen_->tableView()->numberOfRows(0), 3);
  goBack();
  EXPECT_EQ(delegate_->returned, (std::vector<std::string>{dealId(0)}));
}

TEST_P(CampaignPickerTest, DealsWithoutTitleShowDashesAndDuplicatesKeepTheFirstPreselected) {
  auto untitled = demoDeal(dealId(0), "", "2026-01-01T10:00:00Z");
  // The key is removed altogether, so this is a deal without a title and not one with an empty
  // title.
  untitled.erase("title");
  // The twins share one UUID and fill rows 1 and 2. Only the first of them, row 1, may carry the
  // mark.
  setBlueDoorDeals({untitled, demoDeal(dealId(1), "Twin", std::nullopt), demoDeal(dealId(1), "Twin again", std::nullopt)});
  logInOwner();
  openPicker(dealId(1));
  waitForRows(3);
  EXPECT_EQ(row(0)->titleLabel()->text(), "--");
  EXPECT_EQ(checkedRows(), (std::vector<int>{1}));
  // Index 3 is one past the last of the three rows and has to give no object.
  EXPECT_FALSE(picker_->objectAtIndex(3, 0, std::nullopt).has_value());
}

TEST_P(CampaignPickerTest, GoingBackWithoutALoadedCheckedCampaignReturnsNothing) {
  giveBlueDoorDeals(2);
  logInOwner();
  // A UUID that is in none of the merchant's deals. It was handed in as preselected but never
  // matched a row, so it must not be handed back.
  openPicker(std::string("a1f4c2d0-5b7e-4c11-9d3a-000000000999"));
  waitForRows(2);
  goBack();
  EXPECT_TRUE(delegate_->returned.empty());
  EXPECT_EQ(navigation_->topViewController(), filter_);
}

// As in the running application: after the picker opens, nothing but the main loop's own passes
// lays the screen out (no tap, no test layout). Page 1's answer reloads the rows; the pass after it
// shows the last row, which asks for page 2 at once; its empty answer ends the list and the spinner.
TEST_P(CampaignPickerTest, TheMainLoopAloneReachesTheLastPageAndStopsTheSpinner) {
  giveBlueDoorDeals(5);
  logInOwner();
  // Counted from here: a page an earlier test left in flight may still land before.
  const auto before = requestCount(dealsPath());
  const auto asked = [&] {
    const auto all = sandbox().requests("GET", dealsPath());
    // The min keeps the start of the range inside the list even if the log is shorter than it was
    // when counted.
    return std::vector(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end());
  };
  openPicker(std::nullopt);
  auto& loop = foundation::RunLoop::main();
  const auto pass = ui::applicationPass();
  // Bounded as any wait on the stand-in's answers (SandboxFixture::kAnswerWait).
  const auto runPasses = [&](const std::function<bool()>& done) {
    // A limit in real time and not on the run loop's clock, so that a list that never finishes
    // fails the test instead of hanging it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(kAnswerWait);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      loop.runOnce(0.02);
      pass();
    }
    return true;
  };
  const auto idle = [&] {
    const auto& requesting = picker_->isRequestingContent();
    auto it = requesting.find(DealListPresenter::kContentKey);
    return it == requesting.end() || !it->second;
  };
  // Both conditions are needed: the second request is counted as soon as it is sent, while its
  // empty answer, which stops the spinner, comes later.
  EXPECT_TRUE(runPasses([&] { return asked().size() >= 2 && idle(); })) << "pages asked for: " << asked().size();
  const auto requests = asked();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].queryValue("page"), "1");
  EXPECT_EQ(requests[1].queryValue("page"), "2");
  EXPECT_EQ(requests[1].queryValue("per_page"), "20");
  EXPECT_EQ(screen_->tableView()->numberOfRows(0), 5);
  EXPECT_FALSE(screen_->loadMoreIndicator()->isAnimating());
  EXPECT_TRUE(screen_->loadMoreIndicator()->isHidden());
  // Nothing after the empty page, however many passes run.
  runPasses([n = 0]() mutable { return ++n > 10; });
  EXPECT_EQ(asked().size(), 2u);
}

}  // namespace
