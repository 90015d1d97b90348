/*
 * Runs the campaigns list from presenter to cells against the sandbox back end and checks its
 * grouping, paging, errors, tracking and taps on phone and pad. A test logs in, opens the screen
 * through the presenter and waits until the page requests are answered. It then reads two sides of
 * one state: the presenter's sections and entries, and the cells the collection view builds from
 * them. Custom deals and faults have to be in place before the request they are meant for. The
 * last test formats display objects directly, with no screen.
 */
#include <gtest/gtest.h>

#include "Source/deals/DealDetail/DealDetailViewController.h"
#include "Source/deals/DealDetail/MTDealDetailPresenter.h"
#include "Source/deals/Deals/MTDealsAllVouchersDO.h"
#include "Source/deals/Deals/MTDealsCell.h"
#include "Source/deals/Deals/MTDealsCollectionHeaderView.h"
#include "Source/deals/Deals/MTDealsEntryDO.h"
#include "Source/deals/Deals/MTDealsPresenter.h"
#include "Source/deals/Deals/MTDealsSectionDO.h"
#include "Source/deals/Deals/MTDealsViewController.h"
#include "Source/uikit/UIColorMerchant.h"
#include "sandbox/Fault.h"
#include "tests/Source/deals/DealsTestSupport.h"

using deals_test::GAEvent;

// The idiom is the test parameter, so a body runs once per idiom and picks differing sizes through
// isPad(). Expectations written without isPad() must hold on both.
class CampaignsTest : public DealsSandboxTest, public ::testing::WithParamInterface<ui::UserInterfaceIdiom> {
 protected:
  void SetUp() override {
    DealsSandboxTest::SetUp();
    useIdiom(GetParam());
  }
  bool isPad() const { return GetParam() == ui::UserInterfaceIdiom::Pad; }

  // The campaigns screen as the router opens it, inside a navigation controller.
  void openCampaigns() {
    presenter_ = MTDealsPresenter::presenterWithConfiguredDependencies();
    std::shared_ptr<ui::ViewController> prepared;
    // The view is prepared inside the block that the presenter calls back. prepared is read
    // straight after, so the block has to run before the call returns; otherwise the cast gives
    // null and the assertion below fails.
    presenter_->preparePresenterWithViewPresentationBlock([&] { prepared = presenter_->prepareViewForPresentation(); });
    screen_ = std::dynamic_pointer_cast<MTDealsViewController>(prepared);
    ASSERT_TRUE(screen_);
    navigation_ = show(screen_);
  }
  // count is the total of deals requests so far, not the number still to come: waitForPages(2)
  // after waitForPages(1) waits for one more. That total is reached when a request is sent, so the
  // pending and requesting flags must clear too before the sections are worth reading.
  void waitForPages(std::size_t count) {
    answer([&] { return requestCount(dealsPath()) >= count && !presenter_->hasPendingRequests() &&
                        !flagOf(presenter_->isRequestingContent()); });
  }
  // Flags are kept per content key. An absent key counts as false, so a presenter that has not
  // started yet looks the same here as one that has finished.
  static bool flagOf(const std::map<std::string, bool>& map) {
    auto it = map.find("default");
    return it != map.end() && it->second;
  }
  // The section comes wrapped in a std::any. The pointer form of any_cast gives null for another
  // type instead of throwing, and the shared pointer is copied out before the local any goes away.
  std::shared_ptr<MTDealsSectionDO> section(int index) {
    auto object = presenter_->sectionAtIndex(index, std::nullopt);
    auto found = std::any_cast<std::shared_ptr<MTDealsSectionDO>>(&object);
    return found ? *found : nullptr;
  }
  std::vector<std::string> sectionTitles() {
    std::vector<std::string> titles;
    for (long i = 0; i < presenter_->numberOfSectionsForContent(std::nullopt); ++i) {
      titles.push_back(section(static_cast<int>(i))->formattedTitle().value_or("?"));
    }
    return titles;
  }
  std::vector<std::string> titlesIn(int index) {
    std::vector<std::string> titles;
    for (const auto& cell : section(index)->cells()) {
      if (auto entry = std::any_cast<std::shared_ptr<MTDealsEntryDO>>(&cell)) titles.push_back((*entry)->title().value_or(""));
    }
    return titles;
  }
  // Takes the item first and the section second, like IndexPath::forItem. The result is null when
  // there is no cell at that position or it is of another class, so callers check it, and scroll
  // first for cards further down.
  std::shared_ptr<MTDealsCell> card(int item, int sectionIndex) {
    return std::dynamic_pointer_cast<MTDealsCell>(
        screen_->collectionView()->cellForItem(ui::IndexPath::forItem(item, sectionIndex)));
  }

  // Filled by openCampaigns() and null until then. The test that drives the interactor alone
  // leaves them so and cannot use the helpers that read them.
  std::shared_ptr<MTDealsPresenter> presenter_;
  std::shared_ptr<MTDealsViewController> screen_;
  std::shared_ptr<ui::NavigationController> navigation_;
};

INSTANTIATE_TEST_SUITE_P(Idioms, CampaignsTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad),
                         deals_test::idiomLabel);

// The counts fit together: two deals in 2026 and five in 2025 make the seven that DEALS_SHOWN
// reports. The shortcut is section 0, so the years start at index 1.
TEST_P(CampaignsTest, DemoDealsAreGroupedByYearNewestFirstUnderTheVoucherShortcut) {
  logInOwner();
  openCampaigns();
  waitForPages(1);
  EXPECT_TRUE(screen_->loadingView()->isHidden());
  EXPECT_FALSE(screen_->collectionView()->isHidden());
  // The shortcut's group has no header; the demo deals started in 2026 and 2025.
  ASSERT_EQ(sectionTitles(), (std::vector<std::string>{"kMTDealVoucherSection", "2026", "2025"}));
  EXPECT_FALSE(section(0)->headerVisible());
  EXPECT_TRUE(section(1)->headerVisible());
  EXPECT_EQ(titlesIn(2), (std::vector<std::string>{"Pastry Box for Two at Blue Door Bakery", "Sourdough Baking Class",
                                                   "Summer Iced Coffee Pass", "Weekend Brunch for Two",
                                                   "Birthday Cake Voucher"}));
  const auto request = sandbox().requests("GET", dealsPath()).front();
  EXPECT_EQ(request.queryValue("per_page"), "10");
  EXPECT_EQ(request.queryValue("page"), "1");
  EXPECT_EQ(request.queryValue("show"), "divisions,counts,stats,earnings");
  // Seven deals on a page of ten: the list ends with page 1 (an empty page 2 may be asked once).
  EXPECT_EQ(dealEvents().front(), (GAEvent{"DEALS", "DEALS_SHOWN", std::nullopt, 7}));
  auto header = std::dynamic_pointer_cast<MTDealsCollectionHeaderView>(screen_->collectionView()->supplementaryView(
      ui::kCollectionElementKindSectionHeader, ui::IndexPath::forItem(0, 1)));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->title(), "2026");
  EXPECT_EQ(header->frame().height(), isPad() ? 50 : 30);
  snapshot("campaigns");
}

TEST_P(CampaignsTest, CardWidthsFollowTheIdiomAndTheShortcutSpansTheRow) {
  logInOwner();
  openCampaigns();
  waitForPages(1);
  const double width = screen_->collectionView()->frame().width();
  auto first = card(0, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->frame().height(), 302);
  // A pad card takes half of what is left after 30 points, a phone card the full width less 20.
  // For a collection view 1025 points wide the pad gives 995 / 2 = 497.5, which std::round turns
  // into 498. The shortcut's width is not rounded and follows one rule on both idioms.
  EXPECT_EQ(first->frame().width(), isPad() ? std::round((width - 30) / 2) : std::round(width - 20));
  auto shortcut = screen_->collectionView()->cellForItem(ui::IndexPath::forItem(0, 0));
  ASSERT_TRUE(shortcut);
  EXPECT_EQ(shortcut->frame().size, (ui::Size{width - 20, 64}));
  if (isPad()) {
    // Two cards share a row.
    auto second = card(1, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frame().y(), first->frame().y());
  }
}

TEST_P(CampaignsTest, YearsAreOrderedAcrossPagesWithDealsWithoutAStartLastAsNotAvailable) {
  std::vector<foundation::Json> deals;
  const std::vector<std::optional<std::string>> starts{"2017-03-01T10:00:00Z", "2015-05-01T10:00:00Z",
                                                       "2016-07-01T10:00:00Z", std::nullopt};
  // The starts repeat every four deals: 0, 4 and 8 get 2017; 1, 5 and 9 get 2015; 2, 6 and 10 get
  // 2016; 3, 7 and 11 have none. With ten deals to a page, page 1 ends at Deal 9, so page 2 brings
  // Deal 10 for 2016 and Deal 11 for "N/A".
  for (int i = 0; i < 12; ++i) {
    deals.push_back(demoDeal(dealId(i), "Deal " + std::to_string(i), starts[static_cast<std::size_t>(i) % 4], "closed"));
  }
  setBlueDoorDeals(deals);
  logInOwner();
  openCampaigns();
  waitForPages(1);
  EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"kMTDealVoucherSection", "2017", "2016", "2015", "N/A"}));
  EXPECT_EQ(titlesIn(1), (std::vector<std::string>{"Deal 0", "Deal 4", "Deal 8"}));
  // Scrolling to the last card asks for page 2, whose deals join their years after page 1's.
  screen_->collectionView()->scrollToItem(ui::IndexPath::forItem(1, 4), ui::CollectionViewScrollPosition::Bottom, false);
  settle();
  waitForPages(2);
  EXPECT_EQ(titlesIn(1), (std::vector<std::string>{"Deal 0", "Deal 4", "Deal 8"}));
  EXPECT_EQ(titlesIn(4), (std::vector<std::string>{"Deal 3", "Deal 7", "Deal 11"}));
  EXPECT_EQ(sandbox().requests("GET", dealsPath()).at(1).queryValue("page"), "2");
  const auto events = dealEvents();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], (GAEvent{"DEALS", "DEALS_SHOWN", std::nullopt, 10}));
  // The 2 is the page asked for, not the two deals it brings, whereas DEALS_SHOWN above carries a
  // count of deals. The retry test tells them apart, with a 3 for a page of five deals.
  EXPECT_EQ(events[1], (GAEvent{"DEALS", "SEE_MORE", std::nullopt, 2}));
  snapshot("campaigns-years");
}

// The shortcut depends on there being deals: with an empty page 1 not even its section exists. The
// whole event list is compared, so a further page being asked for and tracked would fail here too.
TEST_P(CampaignsTest, AnEmptyFirstPageShowsTheEmptyStateAndNoShortcut) {
  setBlueDoorDeals({});
  logInOwner();
  openCampaigns();
  waitForPages(1);
  EXPECT_EQ(presenter_->numberOfSectionsForContent(std::nullopt), 0);
  EXPECT_TRUE(screen_->collectionView()->isHidden());
  EXPECT_FALSE(screen_->noResultsView()->isHidden());
  EXPECT_EQ(screen_->noResultsLabel()->text(), "Nothing to show yet");
  EXPECT_EQ(dealEvents(), (std::vector<GAEvent>{{"DEALS", "DEALS_SHOWN", std::nullopt, 0}}));
  snapshot("campaigns-empty");
}

// A failed page 1 is tracked like an empty one, as DEALS_SHOWN with 0. The scripted 500 serves one
// request, which is why the retry succeeds without the script being cleared. The code 321 itself
// is checked on the interactor below.
TEST_P(CampaignsTest, AFailedPageIsTrackedShowsError321AndItsRetryAsksForThatPageAgain) {
  logInOwner();
  sandbox().script("GET", dealsPath(), sandbox::Fault::withStatus(500));
  openCampaigns();
  answer([&] { return requestCount(dealsPath()) == 1 && ui::Interaction::visibleAlert(); });
  EXPECT_EQ(dealEvents(), (std::vector<GAEvent>{{"DEALS", "DEALS_SHOWN", std::nullopt, 0}}));
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), std::optional<std::string>("Something went wrong"));
  snapshot("campaigns-error");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Retry"));
  answer([&] { return presenter_->numberOfSectionsForContent(std::nullopt) > 0; });
  const auto requests = sandbox().requests("GET", dealsPath());
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[1].queryValue("page"), "1");
  EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"kMTDealVoucherSection", "2026", "2025"}));
}

TEST_P(CampaignsTest, RetryingAFailedSecondPageAsksForPageTwoAgainAndTheListGoesOnWithPageThree) {
  std::vector<foundation::Json> deals;
  // All 25 deals start in 2026 and so fall into section 1, which grows with the pages: 10, then
  // 20, then 25 cells.
  for (int i = 0; i < 25; ++i) deals.push_back(demoDeal(dealId(i), "Deal " + std::to_string(i), "2026-02-01T10:00:00Z"));
  setBlueDoorDeals(deals);
  logInOwner();
  openCampaigns();
  waitForPages(1);
  // The position is worked out anew on each call because the end of the list moves: item 9 of
  // section 1 after page 1, item 19 after page 2. Scrolling there is what asks for the next page.
  auto lastCardOfTheList = [&] {
    const int last = static_cast<int>(presenter_->numberOfSectionsForContent(std::nullopt)) - 1;
    const int item = static_cast<int>(presenter_->numberOfObjectsInSection(last, std::nullopt)) - 1;
    screen_->collectionView()->scrollToItem(ui::IndexPath::forItem(item, last), ui::CollectionViewScrollPosition::Bottom,
                                            false);
    settle();
  };
  sandbox().script("GET", dealsPath(), sandbox::Fault::withStatus(500));
  lastCardOfTheList();
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_EQ(section(1)->cells().size(), 10u);
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Retry"));
  answer([&] { return section(1)->cells().size() == 20u; });
  lastCardOfTheList();
  answer([&] { return section(1)->cells().size() == 25u; });
  std::vector<std::string> pages;
  for (const auto& request : sandbox().requests("GET", dealsPath())) pages.push_back(request.queryValue("page").value_or(""));
  ASSERT_GE(pages.size(), 4u);
  // The failed try and its retry both ask for page 2, and the number moves on to 3 once that page
  // has arrived. Comparing the first four requests leaves room for a further one at the end of the
  // list.
  EXPECT_EQ(std::vector<std::string>(pages.begin(), pages.begin() + 4), (std::vector<std::string>{"1", "2", "2", "3"}));
  const auto events = dealEvents();
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[1], (GAEvent{"DEALS", "SEE_MORE", std::nullopt, 2}));
  EXPECT_EQ(events[2], (GAEvent{"DEALS", "SEE_MORE", std::nullopt, 2}));
  EXPECT_EQ(events[3], (GAEvent{"DEALS", "SEE_MORE", std::nullopt, 3}));
}

TEST_P(CampaignsTest, TheModuleErrorCarriesCode321AndTheClientErrorUnderneath) {
  logInOwner();
  auto interactor = std::make_shared<MTDealsInteractor>();
  interactor->setDataManager(std::make_shared<MTDealsDataManager>());
  sandbox().script("GET", dealsPath(), sandbox::Fault::withStatus(500));
  std::optional<MTAbstractError> error;
  // received starts as true so that the final false can only come from the callback. The callback
  // writes to these locals by reference, so the test has to wait for it before they go out of
  // scope.
  bool received = true;
  int calls = 0;
  interactor->requestPage(3, "default", [&](bool got, bool, const std::optional<MTAbstractError>& e) {
    ++calls;
    received = got;
    error = e;
  });
  answer([&] { return calls == 1; });
  settle();
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), 321);
  EXPECT_TRUE(error->underlyingError());
  EXPECT_FALSE(received);
  // Without a presenter there is no recoverer, so no retry is offered.
  EXPECT_FALSE(error->localizedRecoveryOptions());
  EXPECT_EQ(dealEvents(), (std::vector<GAEvent>{{"DEALS", "SEE_MORE", std::nullopt, 3}}));
}

TEST_P(CampaignsTest, AFailedRefreshKeepsTheCampaignsOnScreen) {
  logInOwner();
  openCampaigns();
  waitForPages(1);
  const auto before = sectionTitles();
  // Counted before the refresh because opening the list may have asked for more than one page;
  // growth from here shows that the refresh was sent.
  const auto count = requestCount(dealsPath());
  sandbox().script("GET", dealsPath(), sandbox::Fault::withStatus(500));
  presenter_->eventRefreshView();
  answer([&] { return requestCount(dealsPath()) > count && ui::Interaction::visibleAlert(); });
  EXPECT_EQ(sectionTitles(), before);
  EXPECT_FALSE(screen_->collectionView()->isHidden());
  // The next good page 1 replaces the list, the shortcut included, once.
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Retry"));
  answer([&] { return section(1) && section(1)->cells().size() == 2u; });
  settle();
  EXPECT_EQ(sectionTitles(), before);
  // A page 1 added to the kept list instead of replacing it would give 2 + 2 = 4 cells here.
  EXPECT_EQ(section(1)->cells().size(), 2u);
}

TEST_P(CampaignsTest, TappingAUSCardPushesItsDetailAndTracksTheTapWithItsFigures) {
  logInOwner();
  openCampaigns();
  waitForPages(1);
  // Removes the events of the opening and leaves the tap's alone. The click recorder is not
  // cleared, so its size of 1 below also shows that opening the list records no click.
  ga_->events.clear();
  screen_->collectionView()->tapItem(ui::IndexPath::forItem(0, 2));
  settle();
  auto detail = std::dynamic_pointer_cast<DealDetailViewController>(navigation_->topViewController());
  ASSERT_TRUE(detail);
  auto detailPresenter = std::dynamic_pointer_cast<MTDealDetailPresenter>(detail->modulePresenter());
  ASSERT_TRUE(detailPresenter);
  EXPECT_EQ(detailPresenter->dealUUID(), std::optional<std::string>("a1f4c2d0-5b7e-4c11-9d3a-000000000101"));
  EXPECT_EQ(dealEvents(), (std::vector<GAEvent>{{"DEALS", "SHOW_DEAL_DETAILS_CLICK", std::nullopt, std::nullopt}}));
  ASSERT_EQ(sx_->clicks.size(), 1u);
  EXPECT_EQ(sx_->clicks[0].widget, "deal_list");
  EXPECT_EQ(sx_->clicks[0].data->at("deal_uuid"), "a1f4c2d0-5b7e-4c11-9d3a-000000000101");
  EXPECT_EQ(sx_->clicks[0].data->at("redeemed_count"), "78");
  EXPECT_EQ(sx_->clicks[0].data->at("sold_count"), "154");
  EXPECT_EQ(sx_->clicks[0].data->at("status"), "Live");
  answer([&] { return !detail->loadingIndicatorView()->isAnimating(); });
}

TEST_P(CampaignsTest, TheShortcutOpensTheVoucherListOnAllCampaigns) {
  logInOwner();
  openCampaigns();
  waitForPages(1);
  screen_->collectionView()->tapItem(ui::IndexPath::forItem(0, 0));
  settle();
  auto vouchers = standIn("VoucherListPresenter");
  ASSERT_TRUE(vouchers);
  EXPECT_FALSE(vouchers->dealUUID());
  EXPECT_EQ(navigation_->topViewController(), vouchers->shown);
}

TEST_P(CampaignsTest, OnEMEAThereIsNoShortcutNoBillsAndTappingACardDoesNothing) {
  logInLindenhof();
  openCampaigns();
  // flagOf() also gives false when no request has started, so the wait asks for a section as well.
  answer([&] { return !flagOf(presenter_->isRequestingContent()) && presenter_->numberOfSectionsForContent(std::nullopt) > 0; });
  ASSERT_GE(presenter_->numberOfSectionsForContent(std::nullopt), 1);
  EXPECT_TRUE(section(0)->headerVisible());
  auto first = card(0, 0);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->averageAmountLabel()->isHidden());
  EXPECT_TRUE(first->totalLabel()->isHidden());
  const auto depth = navigation_->viewControllers().size();
  screen_->collectionView()->tapItem(ui::IndexPath::forItem(0, 0));
  settle();
  EXPECT_EQ(navigation_->viewControllers().size(), depth);
  EXPECT_TRUE(sx_->clicks.empty());
  snapshot("campaigns-emea");
}

TEST_P(CampaignsTest, CardsShowTheirStatusInItsColour) {
  logInOwner();
  openCampaigns();
  waitForPages(1);
  // 2026: the scheduled cookie tin and the croissant club (open); 2025 holds live, closed and
  // paused deals.
  struct Case {
    std::string title;
    std::string status;
    ui::Color color;
  };
  const std::vector<Case> cases{{"Pastry Box for Two at Blue Door Bakery", "Live", UIColorMerchant::MTKolvaneGreenColor()},
                                {"Holiday Cookie Tin", "Scheduled", UIColorMerchant::MTMediumGrayColor()},
                                {"Summer Iced Coffee Pass", "Closed", UIColorMerchant::MTOrangeColor()},
                                {"Weekend Brunch for Two", "Paused", UIColorMerchant::MTPinkPurpleColor()}};
  for (const auto& expected : cases) {
    std::shared_ptr<MTDealsCell> found;
    // Walks the year sections, 1 and 2, and stops at the first match. A card is scrolled into view
    // before it is read, as a collection view keeps cells for the visible items.
    for (int s = 1; s < 3 && !found; ++s) {
      for (int i = 0; i < static_cast<int>(section(s)->cells().size()) && !found; ++i) {
        screen_->collectionView()->scrollToItem(ui::IndexPath::forItem(i, s), ui::CollectionViewScrollPosition::Top, false);
        settle(0.1);
        auto candidate = card(i, s);
        if (candidate && candidate->titleLabel()->text() == expected.title) found = candidate;
      }
    }
    ASSERT_TRUE(found) << expected.title;
    EXPECT_EQ(found->statusLabel()->text(), expected.status) << expected.title;
    EXPECT_EQ(found->statusLabel()->textColor(), expected.color) << expected.title;
    EXPECT_EQ(found->statusCircleView()->backgroundColor(), expected.color) << expected.title;
  }
  // Status 4 gets no status text in the formatting test below. Its white here differs from the
  // grey that the detail header uses for it.
  EXPECT_EQ(MTDealsCell::statusColor(4), ui::Color::white());
}

TEST(CampaignsFormatting, EntriesWithoutDateOrAvailableStatusGetNotAvailableAndNoStatusText) {
  auto presenter = MTDealsPresenter::presenterWithConfiguredDependencies();
  auto entry = MTDealsEntryDO::dealWithIdentifier("d", 0, std::nullopt, "T", "Chicago", std::nullopt, 3, 1, 1250, 5000,
                                                  "USD", 4, true);
  presenter->formatDisplayObject(entry, std::nullopt);
  EXPECT_EQ(entry->formattedStartDate(), std::optional<std::string>("N/A"));
  EXPECT_EQ(entry->formattedSectionTitle(), std::optional<std::string>("N/A"));
  EXPECT_FALSE(entry->formattedStatus());
  ASSERT_TRUE(entry->formattedAverageBill());
  // The average bill goes in as 1250 cents and comes out as dollars. Searching for "12.5" accepts
  // both 12.5 and 12.50 and leaves the currency sign open.
  EXPECT_NE(entry->formattedAverageBill()->find("12.5"), std::string::npos);
  auto group = MTDealsSectionDO::sectionDOWithTitle(std::string("0"), true);
  presenter->formatSectionDisplayObject(group, std::nullopt);
  EXPECT_EQ(group->formattedTitle(), std::optional<std::string>("N/A"));
}
