/*
 * Checks the impact report in layers: raw report entries turned into per-period display objects,
 * the interactor's reaction to each kind of answer, the presenter's choice of tab, the whole
 * screen, and finally the layout of a single card. The lower tests build entities by hand and
 * drive a scripted data manager, while the screen tests open the module through the router and
 * count the requests that reach the sandbox. Screen tests run once per idiom and need `open`
 * first, then a wait for the answer, before any card or header is read. The current locale is
 * shared by the whole process, so the tests that set it also clear it again.
 */
#include <gtest/gtest.h>

#include "Source/backend/model/KVImpactReport.h"
#include "Source/backend/model/KVImpactReportItem.h"
#include "Source/growth/ImpactReport/ImpactReportInteractor.h"
#include "Source/growth/ImpactReport/ImpactReportViewController.h"
#include "Source/growth/ImpactReport/MTImpactReportPresenter.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "tests/Source/growth/GrowthTestSupport.h"

namespace growth_test {
namespace {

// Serves both to count the report requests and to script a failure for them, so the two always
// name the same endpoint.
constexpr const char* kBestOf = "v2/merchants/3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01/deals/performance/bestof";
constexpr const char* kCookieTin = "a1f4c2d0-5b7e-4c11-9d3a-000000000103";  // no figures yet

// Builds one entry and attaches it to the report. The total is passed separately from the channel
// values and is not derived from them, so a test can make them disagree. The trailing values go
// email, mobile, web: `1, 1, 0, 1, 0` means total 1, kolvane 1, no email, 1 mobile and no web.
std::shared_ptr<KVImpactReportItem> item(const std::shared_ptr<KVImpactReport>& report, const char* type,
                                         const char* aggregation, std::optional<std::int64_t> total,
                                         std::int64_t kolvane, std::int64_t email = 0, std::int64_t mobile = 0,
                                         std::int64_t web = 0) {
  auto entry = KVImpactReportItem::createEntity();
  entry->setReportType(std::string(type));
  entry->setAggregation(std::string(aggregation));
  entry->setTotalCount(total);
  entry->setKolvaneValue(kolvane);
  entry->setEmailValue(email);
  entry->setMobileValue(mobile);
  entry->setWebValue(web);
  report->addItemsObject(entry);
  return entry;
}

class ImpactReportDOTest : public GrowthSandboxTest {};

TEST_F(ImpactReportDOTest, SectionsExistExactlyWhenTheirFiguresDo) {
  auto report = KVImpactReport::createEntity();
  // Yesterday: no views, 5 clicks. Last 7 days: both. Last 30 days: negative clicks still count.
  item(report, "impressions", "yesterday", 0, 0);
  item(report, "clicks", "yesterday", 5, 5);
  item(report, "impressions", "last_7_days", 1, 1, 0, 1, 0);
  item(report, "clicks", "last_7_days", 9, 9);
  // The month check below expects a single section, so a web value of 2 does not bring up a Views
  // section when the total is -4 and the kolvane value is 0.
  item(report, "impressions", "last_30_days", -4, 0, 0, 0, 2);
  item(report, "clicks", "last_30_days", -3, -3);

  auto all = ImpactReportInteractor::reportDO(*report, true);
  ASSERT_TRUE(all->allDeals());
  const auto& day = *all->day();
  // Section indexes count only the sections that exist. With no views yesterday, Clicks moves up
  // to index 0 instead of keeping a fixed place at 1.
  EXPECT_EQ(day.sectionCount(), 1);
  EXPECT_EQ(day.titleForSection(0), "Clicks");
  // Reads past the end are part of the contract: an absent section has an empty title and zero
  // items, and an absent item is null, so callers need no bounds check of their own.
  EXPECT_EQ(day.titleForSection(1), "");
  ASSERT_TRUE(day.itemForSection(0, 0));
  EXPECT_EQ(day.itemForSection(0, 0)->ruid(), "ruid_click");
  EXPECT_EQ(day.itemForSection(0, 0)->count(), 5);
  EXPECT_FALSE(day.itemForSection(0, 1));
  EXPECT_EQ(day.numberOfItemsForSection(1), 0);

  const auto& week = *all->week();
  EXPECT_EQ(week.sectionCount(), 2);
  EXPECT_EQ(week.titleForSection(0), "Views");
  // The ruid picks the kind of card, and the views card has a different one from the clicks card
  // seen in the day slot.
  EXPECT_EQ(week.itemForSection(0, 0)->ruid(), "ruid_impression_kolvane");
  EXPECT_EQ(week.itemForSection(0, 0)->title(), "Views of your deals");
  EXPECT_EQ(week.itemForSection(1, 0)->title(), "Clicks on your deals");

  const auto& month = *all->month();
  EXPECT_EQ(month.sectionCount(), 1);
  EXPECT_EQ(month.itemForSection(0, 0)->count(), -3);

  auto one = ImpactReportInteractor::reportDO(*report, false);
  EXPECT_FALSE(one->allDeals());
  EXPECT_EQ(one->week()->titleForSection(0), "Views");
  // For one deal the Clicks header changes to the card's longer wording, while the Views header
  // reads the same in both modes.
  EXPECT_EQ(one->week()->titleForSection(1), "Clicks on this deal");
  EXPECT_EQ(one->week()->itemForSection(0, 0)->title(), "Views of this deal");
  EXPECT_EQ(one->week()->itemForSection(1, 0)->title(), "Clicks on this deal");
}

TEST_F(ImpactReportDOTest, AReportWithoutFiguresHasThreeEmptySlots) {
  auto report = KVImpactReport::createEntity();
  // Entries exist here but hold only zeros, so emptiness depends on the figures and not on whether
  // an entry was delivered.
  item(report, "impressions", "yesterday", 0, 0);
  item(report, "clicks", "last_7_days", 0, 0);
  auto empty = ImpactReportInteractor::reportDO(*report, true);
  // Each slot is a real object even when it has nothing to show, which lets callers ask `isEmpty`
  // without a null check first.
  for (const auto& slot : {empty->day(), empty->week(), empty->month()}) {
    EXPECT_TRUE(slot->isEmpty());
    EXPECT_EQ(slot->sectionCount(), 0);
    EXPECT_EQ(slot->titleForSection(0), "");
  }
}

TEST(ImpactReportPresenterTest, TheDefaultTabIsDayUnlessWeekOrMonthIsAsked) {
  // Pairs of the tab asked for and the tab kept. 1 and 2 pass through; 3 is the first value past
  // the range and -1 lies below it, and both fall back to 0.
  const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {7, 0}, {-1, 0}};
  for (const auto& [given, kept] : cases) {
    // A new presenter for each case, so a kept value cannot be left over from the previous one.
    MTImpactReportPresenter presenter;
    presenter.setDefaultTab(given);
    EXPECT_EQ(presenter.defaultTab(), kept) << given;
  }
  // The dashboard sets the tab through the router's protocol.
  auto module = std::make_shared<MTImpactReportPresenter>();
  // Goes through the base protocol on purpose: the initial segment must end up in the same value
  // that `defaultTab` returns.
  std::static_pointer_cast<MTFeatureRefreshProtocol>(module)->setInitialSegment(1);
  EXPECT_EQ(module->defaultTab(), 1);
}

// The interactor's answers for each completion the client may give.
class ScriptedImpactDataManager : public ImpactReportDataManagerProtocol {
 public:
  // Records the question and parks the completion instead of answering, so the test decides what
  // the answer is and when it comes. Only one completion is held: a second request replaces the
  // first, so answer each before asking again.
  void getDealImpactReport(const std::string& dealUUID, Completion completion) override {
    asked.push_back("deal " + dealUUID);
    pending = std::move(completion);
  }
  void getAllDealslImpactReport(Completion completion) override {
    asked.push_back("all");
    pending = std::move(completion);
  }
  std::vector<std::string> asked;
  Completion pending;
};

// Flattens each outcome into one string, for example "error 2 No figures yet", so that a single
// comparison covers the kind of call, the code and the text.
class RecordingImpactOutput : public ImpactReportInteractorOutputProtocol {
 public:
  void didRequestImpactReport(const std::shared_ptr<ImpactReportDO>& report) override {
    calls.push_back("report");
    last = report;
  }
  void didFailRequestImpactReport(const MTAbstractError& error) override {
    calls.push_back("error " + std::to_string(error.code()) + " " + error.localizedDescription());
    // Tells a wrapped failure from one the interactor raised itself. Only failures write it, so it
    // keeps its value across later successful reports.
    underlying = error.underlyingError() != nullptr;
  }
  std::vector<std::string> calls;
  std::shared_ptr<ImpactReportDO> last;
  bool underlying = false;
};

TEST_F(ImpactReportDOTest, AnErrorWinsOverAReportAndNeitherIsNoData) {
  auto manager = std::make_shared<ScriptedImpactDataManager>();
  auto output = std::make_shared<RecordingImpactOutput>();
  auto interactor = std::make_shared<ImpactReportInteractor>();
  interactor->setPresenter(output);
  interactor->setDataManager(manager);

  // Without a deal the interactor must stop before the data manager; passing the request on would
  // risk asking for something other than one deal.
  interactor->requestDealImpactReportWithDealUUID(std::nullopt);
  EXPECT_TRUE(manager->asked.empty()) << "no deal, no request";

  auto report = KVImpactReport::createEntity();
  interactor->requestAllDealsImpactReport();
  // Both a report and an error arrive. The error decides the outcome, becomes code 1 and keeps the
  // original error underneath.
  manager->pending(report, foundation::DomainError("KVError", 1000));
  EXPECT_EQ(output->calls.back(), "error 1 The impact report could not be loaded");
  EXPECT_TRUE(output->underlying);

  interactor->requestDealImpactReportWithDealUUID(std::string("d-1"));
  // Neither arrives, which is an outcome of its own: code 2, worded as missing figures and not as
  // a failed load.
  manager->pending(nullptr, std::nullopt);
  EXPECT_EQ(output->calls.back(), "error 2 No figures yet");

  interactor->requestAllDealsImpactReport();
  manager->pending(report, std::nullopt);
  EXPECT_EQ(output->calls.back(), "report");
  EXPECT_TRUE(output->last->allDeals());
  // Three entries for four calls to the interactor, since the one without a deal left no trace.
  EXPECT_EQ(manager->asked, (std::vector<std::string>{"all", "deal d-1", "all"}));

  // The presenter is gone: the answer goes nowhere.
  interactor->requestAllDealsImpactReport();
  // Drops the test's own reference while the completion is still parked. No expectation follows:
  // the step passes when answering late does no harm.
  output.reset();
  manager->pending(report, std::nullopt);
}

// The module and its screen against the sandbox, on both idioms.
class ImpactReportScreenTest : public GrowthScreensTest {
 protected:
  void SetUp() override {
    GrowthScreensTest::SetUp();
    // The expected texts and the grouping in "2,030" depend on this locale, so it is set before
    // any screen is built.
    foundation::Locale::setCurrent(std::string("en_US"));
    logInBlueDoor();
    showRoot();
  }
  void TearDown() override {
    // The test's references to the screen and the module go before the base class takes its own
    // set-up down, and the locale is cleared so that later tests do not inherit it.
    screen_.reset();
    presenter_.reset();
    foundation::Locale::setCurrent(std::nullopt);
    GrowthScreensTest::TearDown();
  }
  // Opens the module as the menu (no deal) or the deal detail (a deal) does, pushed on a stack.
  void open(const std::optional<std::string>& deal, int tab = 0) {
    presenter_ = std::dynamic_pointer_cast<MTImpactReportPresenter>(
        MTRouterModules::presenterWithConfiguredDependencies("MTImpactReportPresenter"));
    ASSERT_TRUE(presenter_);
    // Deal and tab are set before presenting, because the screen is expected to come up already
    // showing that deal on that tab.
    presenter_->setDealUUID(deal);
    presenter_->setDefaultTab(tab);
    // The push style needs a navigation stack, so an empty root controller is installed and
    // settled first, and the report is pushed on top of it.
    auto navigation = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
    window_->setRootViewController(navigation);
    settle();
    presenter_->presentViewFromViewController(navigation->topViewController(), MTPresentationStylePush);
    settle();
    screen_ = std::dynamic_pointer_cast<ImpactReportViewController>(presenter_->viewController());
    ASSERT_TRUE(screen_);
  }
  // Ends on a report or on the error panel. A failed request never yields a report, so waiting for
  // the report alone would run until the wait gave up.
  void waitForReport() {
    answer([&] { return screen_->impactReport() || !screen_->errorView()->isHidden(); });
  }
  std::vector<std::string> headerTitles() {
    std::vector<std::string> titles;
    auto collection = screen_->collectionView();
    for (int s = 0; s < collection->numberOfSections(); ++s) {
      auto header = std::dynamic_pointer_cast<ImpactReportHeaderView>(
          collection->supplementaryView(ui::kCollectionElementKindSectionHeader, ui::IndexPath::forItem(0, s)));
      // A missing header leaves a marker instead of being skipped, so the list keeps one entry per
      // section and a failure shows which one lacked it.
      titles.push_back(header ? header->titleLabel()->text() : "(none)");
    }
    return titles;
  }
  // Null when the section has no cell on show or the cell is of another class, so check it before
  // use. Fetch the card again after a change of tab and don't hold on to an earlier one, as the
  // tests here do.
  std::shared_ptr<ImpactReportItemCollectionViewCell> card(int section) {
    return std::dynamic_pointer_cast<ImpactReportItemCollectionViewCell>(
        screen_->collectionView()->cellForItem(ui::IndexPath::forItem(0, section)));
  }

  std::shared_ptr<MTImpactReportPresenter> presenter_;
  // A strong reference that keeps the screen alive by itself, which is why the test of a late
  // answer has to reset it.
  std::shared_ptr<ImpactReportViewController> screen_;
};

TEST_P(ImpactReportScreenTest, AllDealsReportShowsCardsByTabAndReportsTheTabsAndHelp) {
  open(std::nullopt);
  EXPECT_EQ(screen_->loadingLabel()->text(), "Loading...");
  waitForReport();
  const auto request = sandbox().requests("GET", kBestOf);
  ASSERT_EQ(request.size(), 1u);
  EXPECT_FALSE(request.front().queryValue("deal_ids").has_value()) << "all deals";

  EXPECT_TRUE(screen_->loadingView()->isHidden());
  EXPECT_FALSE(screen_->collectionView()->isHidden());
  EXPECT_TRUE(screen_->errorView()->isHidden());
  EXPECT_TRUE(screen_->noDataErrorView()->isHidden());
  EXPECT_EQ(screen_->title(), "Impact report");
  EXPECT_EQ(headerTitles(), (std::vector<std::string>{"Views", "Clicks"}));
  auto views = card(0);
  ASSERT_TRUE(views);
  // Yesterday's views of the three deals with figures: 1240 + 610 + 180.
  EXPECT_EQ(views->totalValueLabel()->text(), "2,030");
  EXPECT_EQ(views->titleLabel()->text(), "Views of your deals");
  EXPECT_EQ(views->mobilePlatformView()->titleLabel()->text(), "MOBILE");
  // Three figures because email has views here; the card drops the email figure when it is below
  // 1.
  EXPECT_EQ(views->laidOutPlatformCount(), 3u);
  const auto size = screen_->collectionViewLayout()->itemSize;
  EXPECT_EQ(size.height, 312);
  // The phone's card is capped at 355 and otherwise leaves 20 for the sides: a view 375 wide gives
  // 355, one 320 wide gives 300. The tablet uses a fixed 600.
  EXPECT_EQ(size.width, isPad() ? 600 : std::min(355.0, screen_->view()->width() - 20));
  snapshot("impact-day");

  screen_->topView()->timeSlots()->tapSegment(2);
  settle();
  EXPECT_EQ(card(0)->totalValueLabel()->text(), "60,900");
  screen_->topView()->timeSlots()->tapSegment(1);
  settle();
  // Tab 2 reports "30" and tab 1 reports "7", in the order tapped. Opening on the day tab is not a
  // selection, so it adds no event.
  EXPECT_EQ(ga_->of("IMPACT_REPORT"), (std::vector<GAEvent>{{"IMPACT_REPORT", "SELECT_TIME", "30", std::nullopt},
                                                              {"IMPACT_REPORT", "SELECT_TIME", "7", std::nullopt}}));
  ASSERT_EQ(sx_->clicks.size(), 2u);
  EXPECT_EQ(sx_->clicks[0], (SXClick{"impact_report", "timeframe", SXTrackingServiceProtocol::ClickData{{"days", "30"}}}));

  // The help of the clicks card.
  ASSERT_TRUE(ui::Interaction::tap(card(1)->helpImageView()));
  settle();
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Clicks"));
  EXPECT_EQ(alert->message(), std::optional<std::string>("How often customers opened your deals from the marketplace."));
  EXPECT_EQ(sx_->clicks.back(), (SXClick{"impact_report", "tooltip", SXTrackingServiceProtocol::ClickData{{"item", "clicks_for_channels"}}}));
  snapshot("impact-help");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("OK"));
  settle();
  EXPECT_FALSE(ui::Interaction::visibleAlert());

  // Its one button only acknowledges: Escape closes it as that button does.
  ASSERT_TRUE(ui::Interaction::tap(card(1)->helpImageView()));
  settle();
  ASSERT_TRUE(ui::Interaction::visibleAlert());
  EXPECT_TRUE(ui::Interaction::pressEscape());
  settle();
  EXPECT_FALSE(ui::Interaction::visibleAlert());
}

TEST_P(ImpactReportScreenTest, OneDealReportAsksForThatDealAndOpensOnTheGivenTab) {
  open(std::string(kSourdough), 2);
  waitForReport();
  const auto request = sandbox().requests("GET", kBestOf);
  // One request brings the figures for all three periods, even when the screen opens on the month.
  ASSERT_EQ(request.size(), 1u);
  EXPECT_EQ(request.front().queryValue("deal_ids"), std::optional<std::string>(kSourdough));
  EXPECT_EQ(screen_->topView()->timeSlots()->selectedSegmentIndex(), 2);
  EXPECT_FALSE(screen_->impactReport()->allDeals());
  EXPECT_EQ(headerTitles(), (std::vector<std::string>{"Views", "Clicks on this deal"}));
  EXPECT_EQ(card(0)->titleLabel()->text(), "Views of this deal");
  snapshot("impact-deal-month");
}

TEST_P(ImpactReportScreenTest, ADealWithoutFiguresShowsTheNoDataPanelOnEveryTab) {
  open(std::string(kCookieTin));
  // Waits for the report itself: a deal without figures still gets a valid, empty report, which
  // leads to the no-data panel and not to the error panel.
  answer([&] { return screen_->impactReport() != nullptr; });
  EXPECT_TRUE(screen_->collectionView()->isHidden());
  EXPECT_FALSE(screen_->noDataErrorView()->isHidden());
  EXPECT_TRUE(screen_->errorView()->isHidden());
  // The tabs must stay visible, since another period could have figures even when this one has
  // none.
  EXPECT_FALSE(screen_->topView()->isHidden());
  EXPECT_EQ(screen_->noDataErrorView()->titleLabel()->text(), "No figures yet");
  EXPECT_EQ(screen_->noDataErrorView()->detailsLabel()->text(), "There are no views or clicks for this period.");
  // The panel has a fixed phone width of 355, unlike the cards, which shrink with a narrower view.
  EXPECT_EQ(screen_->noDataErrorView()->frame().size.width, isPad() ? 600 : 355);
  snapshot("impact-no-data");
  screen_->topView()->timeSlots()->tapSegment(1);
  settle();
  EXPECT_FALSE(screen_->noDataErrorView()->isHidden());
}

TEST_P(ImpactReportScreenTest, AFailedRequestShowsTheErrorPanelOnEveryTabAndStillTracksTabs) {
  // Scripted before `open`, because presenting the module is what sets off the request.
  sandbox().script("GET", kBestOf, sandbox::Fault::withStatus(500, R"({"error":"down"})"));
  open(std::nullopt);
  waitForReport();
  EXPECT_FALSE(screen_->errorView()->isHidden());
  EXPECT_TRUE(screen_->noDataErrorView()->isHidden());
  EXPECT_TRUE(screen_->collectionView()->isHidden());
  EXPECT_EQ(screen_->errorView()->titleLabel()->text(), "The impact report could not be loaded");
  EXPECT_EQ(screen_->errorView()->detailsLabel()->text(), "Please check your connection and open the report again.");
  snapshot("impact-error");
  // The screen starts on tab 0, so this order makes every tap a real change and gives the three
  // events counted below. It also returns to the first tab to show that the error panel holds
  // there too.
  for (int tab : {1, 2, 0}) {
    screen_->topView()->timeSlots()->tapSegment(tab);
    settle();
    EXPECT_FALSE(screen_->errorView()->isHidden()) << tab;
  }
  EXPECT_EQ(ga_->of("IMPACT_REPORT").size(), 3u);
  EXPECT_EQ(sandbox().requests("GET", kBestOf).size(), 1u) << "no refetch";
}

TEST_P(ImpactReportScreenTest, AnAnswerAfterTheScreenIsGoneChangesNothing) {
  open(std::nullopt);
  // The screen closes before the answer: only the presenter is left.
  window_->setRootViewController(std::make_shared<ui::ViewController>());
  screen_.reset();
  settle(0);
  // Makes sure the request really went out, so that the settling after it covers an answer with no
  // screen to receive it.
  ASSERT_TRUE(waitFor([&] { return sandbox().requests("GET", kBestOf).size() == 1u; }));
  settle();
  // The presenter outlives the screen but must not keep it alive.
  EXPECT_FALSE(presenter_->viewController());
}

// The window's idiom key (F2) changes the idiom and the size of the shown screen: the report takes
// the other idiom's looks, tabs and cards inside the window, and its own again on the way back.
TEST_P(ImpactReportScreenTest, ASwitchOfIdiomLaysTheReportOutForTheOtherOne) {
  open(std::nullopt);
  waitForReport();
  const auto own = ui::Application::shared().idiom();
  const auto other = own == ui::UserInterfaceIdiom::Pad ? ui::UserInterfaceIdiom::Phone : ui::UserInterfaceIdiom::Pad;
  // The other idiom comes first and the starting one second, so both the switch and the way back
  // are covered, whichever idiom the suite began with.
  for (const auto idiom : {other, own}) {
    ui::Application::shared().setIdiom(idiom);
    settle();
    ui::Interaction::layout();
    const bool pad = idiom == ui::UserInterfaceIdiom::Pad;
    const double width = window_->bounds().width();
    SCOPED_TRACE(pad ? "tablet" : "phone");
    EXPECT_EQ(screen_->view()->width(), width);
    // Converted out of the control's own coordinates so that it can be compared with the window's
    // width. The checks below allow 1 point of overhang on either side.
    const auto tabs = screen_->topView()->timeSlots()->convertRectTo(screen_->topView()->timeSlots()->bounds(), nullptr);
    EXPECT_GE(tabs.minX(), -1);
    EXPECT_LE(tabs.maxX(), width + 1);
    EXPECT_GT(tabs.width(), pad ? 300 : width - 10);
    EXPECT_EQ(screen_->topView()->timeSlotsHeight(), pad ? 29 : 40);
    const auto size = screen_->collectionViewLayout()->itemSize;
    EXPECT_EQ(size.width, pad ? 600 : std::min(355.0, width - 20));
    auto views = card(0);
    ASSERT_TRUE(views);
    const auto shown = views->convertRectTo(views->bounds(), nullptr);
    EXPECT_GE(shown.minX(), 0);
    EXPECT_LE(shown.maxX(), width);
    // The card on show must have exactly the width the layout asked for, so a cell still sized for
    // the previous idiom fails here.
    EXPECT_EQ(shown.width(), size.width);
    EXPECT_EQ(screen_->panelWidth(), pad ? 600 : 355);
    snapshot(std::string("impact-switched-") + (pad ? "tablet" : "phone"));
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, ImpactReportScreenTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomLabel);

// The views card's platform figures, laid out as the card's width allows.
class ImpactReportCardTest : public GrowthSandboxTest {};

TEST_F(ImpactReportCardTest, PlatformFiguresSpreadEvenlyAndZeroEmailIsHidden) {
  // German grouping puts dots in the total, which shows that the card formats by the current
  // locale and not by a fixed pattern.
  foundation::Locale::setCurrent(std::string("de_DE"));
  struct Case {
    std::int64_t email, mobile, web;
    std::size_t shown;
    double spacing;
  };
  // Card 355 wide, figures 90 wide: two leave 175 (a third each), three leave 85 (a quarter).
  for (const auto& c : {Case{0, 40, 2, 2, 175.0 / 3}, Case{3, 40, 2, 3, 85.0 / 4}, Case{0, 0, 0, 2, 175.0 / 3}}) {
    // The width is set before the layout pass because the spacing is worked out from it; reading
    // the spacing without that pass would not reflect the 355 points.
    auto cell = std::make_shared<ImpactReportItemCollectionViewCell>("ruid_impression_kolvane");
    cell->awakeFromNib();
    cell->setFrame(ui::Rect(0, 0, 355, 312));
    // The constructor takes web before mobile, while `Case` lists mobile before web. Swapping them
    // would go unnoticed by the compiler, as both are integers, but the mobile label below would
    // show 2 instead of 40.
    cell->setupWithItem(std::make_shared<ImpactReportImpressionsKolvaneDO>(1234567, c.email, c.web, c.mobile, true), {});
    cell->layoutIfNeeded();
    // Only email disappears at zero. In the last case all three values are 0, yet two figures are
    // still laid out.
    EXPECT_EQ(cell->emailPlatformView()->isHidden(), c.email < 1);
    EXPECT_FALSE(cell->mobilePlatformView()->isHidden());
    EXPECT_EQ(cell->laidOutPlatformCount(), c.shown);
    // Worked out, 355 - 2 * 90 = 175 gives gaps of about 58.33, and 355 - 3 * 90 = 85 gives gaps
    // of 21.25. There is one gap more than there are figures, because the outer edges count too.
    EXPECT_NEAR(cell->platformSpacing(), c.spacing, 1e-9);
    EXPECT_EQ(cell->totalValueLabel()->text(), "1.234.567");
    EXPECT_EQ(cell->mobilePlatformView()->valueLabel()->text(), std::to_string(c.mobile));
  }
  foundation::Locale::setCurrent(std::nullopt);
}

}  // namespace
}  // namespace growth_test
