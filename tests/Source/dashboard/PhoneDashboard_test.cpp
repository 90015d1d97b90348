// The phone dashboard in the router's root against the sandbox's demo merchant: the card list
// per access level and features, each card's states, failures that leave the state unknown,
// the taps that reach the features, the help sheet, and renders for a look.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/dashboard/Graph/KVCircularGraph.h"
#include "Source/dashboard/Graph/KVDashboardStarsView.h"
#include "Source/dashboard/Phone/KVBookingSummaryView.h"
#include "Source/dashboard/Phone/KVBookingsCardViewController.h"
#include "Source/dashboard/Phone/KVCardCollectionViewCell.h"
#include "Source/dashboard/Phone/KVImpactReportCardViewController.h"
#include "Source/dashboard/Phone/KVPaymentsCardViewController.h"
#include "Source/dashboard/Phone/KVRedemptionsCardViewController.h"
#include "Source/dashboard/Phone/KVReviewsCardViewController.h"
#include "Source/dashboard/Tracking/KVDashboardTracking.h"
#include "Source/growth/ImpactReport/ImpactReportViewController.h"
#include "Source/growth/ImpactReport/ImpactReportViews.h"
#include "Source/growth/ImpactReport/MTImpactReportPresenter.h"
#include "Source/growth/Unpause/UnpauseNotificationBanner.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/uikit/Alert.h"
#include "platform/ui/SegmentedControl.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Resources.h"
#include "Source/shell/router/MTRootViewController.h"
#include "tests/Source/dashboard/DashboardFixture.h"
#include "tests/support/RaiseBlock.h"

namespace dashboard_test {
namespace {

// The bookings container as a link or the card opens it.
class BookingsScreen : public router_test::FeatureScreen, public MTBookingContainerProtocol {
 public:
  BookingsScreen() : FeatureScreen("KVBookingContainerViewController") {}
  // Keeps the index in place of switching tabs, so that the tap test can read which tab the card
  // asked for.
  void setDefaultViewController(int index) override { defaultViewController = index; }
  // -1 means that nobody has set an index; the card passes 0 or 1.
  int defaultViewController = -1;
};

// Tests open the dashboard with openDashboard(), call showAllCards() when they need every card's
// view and figures, and pick a card by its type with card(). A card fetches its figures when its
// cell appears, so cards below the visible part have none until the list is scrolled.
class PhoneDashboardTest : public DashboardFixture {
 protected:
  void SetUp() override {
    DashboardFixture::SetUp();
    // The features behind the taps are replaced by plain screens, so a test can check what was
    // opened by name without loading the feature itself.
    ui::Storyboard::registerScene("KVBookings", "bookings", [] { return std::make_shared<BookingsScreen>(); }, true);
    ui::Storyboard::registerScene(
        "KVRedemption", "redeem", [] { return std::make_shared<router_test::FeatureScreen>("MTRedeemViewController"); },
        true);
    ui::Storyboard::registerScene(
        "KVSettings", "settings",
        [] { return std::make_shared<router_test::FeatureScreen>("KVSettingsMainViewController"); }, true);
    registerModule("MTOnboardingPresenter", "MTOnboardingViewController");
  }

  // Logs in, waits for the first answers and returns the dashboard at the bottom of the root's
  // navigation stack. The checks inside are EXPECT, because GoogleTest's ASSERT cannot be used in
  // a function that returns a value; on a mismatch the result is null, so callers assert it before
  // use.
  std::shared_ptr<KVDashboardViewController> openDashboard(StoredLogin login = {}) {
    loggedInRouter(Idiom::Phone, login);
    // The layout creates the visible cells and with them the cards' requests; waiting first would
    // find nothing to wait for.
    ui::Interaction::layout();
    settleRequests();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(router_->mtRootViewController()->visibleViewController());
    EXPECT_TRUE(navigation);
    auto dashboard = navigation ? std::dynamic_pointer_cast<KVDashboardViewController>(navigation->viewControllers().front())
                                : nullptr;
    EXPECT_TRUE(dashboard);
    ui::Interaction::layout();
    // Leaves time for the rings to finish growing, so that tests see final shares.
    settle(2);
    return dashboard;
  }
  // Scrolls through the list so that every card has been shown (and has fetched its figures).
  void showAllCards(const std::shared_ptr<KVDashboardViewController>& dashboard) {
    const int count = dashboard->collectionView()->numberOfItems(0);
    // An empty list has no last item to scroll to; the row would be -1.
    if (count == 0) return;
    // Without animation the jump is complete at once, and the layout that follows creates the
    // cells at the bottom. The wait of 1.5 seconds afterwards outlasts the growth of a ring, which
    // takes a second at most.
    dashboard->collectionView()->scrollToItem({0, count - 1}, ui::CollectionViewScrollPosition::Bottom, false);
    ui::Interaction::layout();
    settleRequests();
    settle(1.5);
    dashboard->collectionView()->setContentOffset({0, 0});
    ui::Interaction::layout();
  }
  // Needs a logged-in user, so call it only after openDashboard().
  static std::shared_ptr<KVMerchant> merchant() { return configuration()->appUser()->merchantLogin(); }
  // The merchant takes bookings: the dashboard is set up again with its bookings card, and every
  // card is shown once.
  void enableBookingsAndShowAllCards(const std::shared_ptr<KVDashboardViewController>& dashboard) {
    // The flag has to change before setupDashboard(), which rebuilds the list when one of its
    // inputs differs from the last time.
    merchant()->setBookingsEnabled(true);
    dashboard->setupDashboard();
    ui::Interaction::layout();
    settleRequests();
    showAllCards(dashboard);
  }

  // Returns the first card of the type, or null when there is none. The null check comes first
  // because a user without any cards has no list at all, not an empty one.
  template <class Card>
  static std::shared_ptr<Card> card(const std::shared_ptr<KVDashboardViewController>& dashboard) {
    if (!dashboard->cards()) return nullptr;
    for (const auto& c : *dashboard->cards()) {
      if (auto typed = std::dynamic_pointer_cast<Card>(c)) return typed;
    }
    return nullptr;
  }
  static std::string top(const std::shared_ptr<KVDashboardViewController>& dashboard) {
    return nameOf(dashboard->navigationController()->topViewController());
  }
  // Taps the card's row in the collection.
  static void tapCard(const std::shared_ptr<KVDashboardViewController>& dashboard,
                      const std::shared_ptr<KVDashboardCardViewController>& card) {
    // The dashboard must have a list at this point. A card that is not in it gets no tap, which
    // then shows up as missing events.
    const auto& cards = *dashboard->cards();
    for (std::size_t i = 0; i < cards.size(); ++i) {
      if (cards[i] == card) dashboard->collectionView()->tapItem({0, static_cast<int>(i)});
    }
  }
};

TEST_F(PhoneDashboardTest, CardsFollowTheAccessLevelAndTheFeatures) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  struct Case {
    const char* name;
    std::int64_t accessLevel;
    bool bookings;
    std::vector<std::string> disabled;
    // class, width factor, height factor per card
    std::vector<std::tuple<std::string, double, double>> cards;
  };
  const std::string R = "KVRedemptionsCardViewController", B = "KVBookingsCardViewController",
                    I = "KVImpactReportCardViewController", P = "KVPaymentsCardViewController",
                    V = "KVReviewsCardHalfViewController";
  // The rows run on one dashboard, each starting from the state the row before left. The last
  // repeats the first to show that cards once made wide or tall take their smaller factors back.
  const Case cases[] = {
      {"all five", 1, true, {}, {{R, 1, 1}, {B, 1, 1}, {I, 1, 1}, {P, 0.5, 1}, {V, 0.5, 1}}},
      {"only redemptions", 1, false, {"booking", "impactReport", "paymentList", "UGC"}, {{R, 1, 1}}},
      {"no bookings, no impact", 1, false, {"impactReport"}, {{R, 1, 1.5}, {P, 1, 1}, {V, 1, 1.5}}},
      {"bookings, no payments", 1, true, {"impactReport", "paymentList"}, {{R, 1, 1.5}, {B, 1, 1}, {V, 0.5, 1.5}}},
      {"bookings, payments, reviews", 1, true, {"impactReport"}, {{R, 1, 1}, {B, 1, 1}, {P, 0.5, 1}, {V, 0.5, 1}}},
      {"back to all five", 1, true, {}, {{R, 1, 1}, {B, 1, 1}, {I, 1, 1}, {P, 0.5, 1}, {V, 0.5, 1}}},
  };
  const double width = dashboard->collectionView()->frame().width();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    merchant()->setAccessLevel(c.accessLevel);
    merchant()->setBookingsEnabled(c.bookings);
    disableFeatures(c.disabled);
    // Calls the rebuild directly, so that each row builds its list whether or not setupDashboard()
    // would see a change.
    dashboard->rebuildDashboard(c.accessLevel, c.bookings);
    ASSERT_TRUE(dashboard->cards());
    ASSERT_EQ(dashboard->cards()->size(), c.cards.size());
    for (std::size_t i = 0; i < c.cards.size(); ++i) {
      const auto& card = (*dashboard->cards())[i];
      const auto& [name, w, h] = c.cards[i];
      EXPECT_EQ(card->className(), name) << i;
      EXPECT_EQ(card->widthFactor(), w) << name;
      EXPECT_EQ(card->heightFactor(), h) << name;
      const auto size = dashboard->sizeForItem(*dashboard->collectionView(), {0, static_cast<int>(i)});
      // A full card leaves 5 points on either side. On a list 375 wide that makes 365, and a half
      // card gets 187.5 - 7 = 180.5.
      EXPECT_EQ(size->width, w == 1 ? width - 10 : width / 2 - 7) << name;
      // 146 is the height of a card with factor 1; a factor of 1.5 gives 219.
      EXPECT_EQ(size->height, 146 * h) << name;
    }
    EXPECT_TRUE(dashboard->emptyDashboardView()->isHidden());
  }
  // Two half cards side by side fill the width: 5 + (W/2 − 7) + 4 + (W/2 − 7) + 5.
  dashboard->collectionView()->reloadData();
  ui::Interaction::layout();
  // Rows 3 and 4 are payments and reviews, the two half cards of the last case.
  auto payments = dashboard->collectionView()->layoutAttributesForItem({0, 3});
  auto reviews = dashboard->collectionView()->layoutAttributesForItem({0, 4});
  ASSERT_TRUE(payments && reviews);
  EXPECT_EQ(payments->frame.minY(), reviews->frame.minY());
  EXPECT_EQ(reviews->frame.maxX(), width - 5);

  // A change of one of the inputs rebuilds: a user who may only redeem sees no cards, on every
  // set-up.
  merchant()->setAccessLevel(2);
  const int rebuilds = dashboard->rebuildCount();
  dashboard->setupDashboard();
  dashboard->setupDashboard();
  EXPECT_FALSE(dashboard->cards());
  EXPECT_FALSE(dashboard->emptyDashboardView()->isHidden());
  // Without cards there is no list to keep, so both calls rebuild.
  EXPECT_EQ(dashboard->rebuildCount(), rebuilds + 2);
  EXPECT_EQ(dashboard->collectionView()->numberOfItems(0), 0);

  // No change of input keeps the list; each card exists once per screen.
  merchant()->setAccessLevel(1);
  dashboard->setupDashboard();
  const auto list = *dashboard->cards();
  dashboard->setupDashboard();
  // Only the first set-up after the level changed back adds a rebuild; the second finds the same
  // inputs and leaves the list alone.
  EXPECT_EQ(dashboard->rebuildCount(), rebuilds + 3);
  EXPECT_EQ(*dashboard->cards(), list);
  // Five cards remain after all these rebuilds, because a card made once is taken up again by
  // later lists.
  EXPECT_EQ(dashboard->reusableCards().size(), 5u);
}

TEST_F(PhoneDashboardTest, CardsShowTheDemoMerchantsFigures) {
  StoredLogin login;
  auto dashboard = openDashboard(login);
  ASSERT_TRUE(dashboard);
  showAllCards(dashboard);
  auto redemptions = card<KVRedemptionsCardViewController>(dashboard);
  ASSERT_TRUE(redemptions);
  ASSERT_TRUE(redemptions->isViewLoaded());
  EXPECT_EQ(redemptions->soldLabel()->text(), "469");
  EXPECT_EQ(redemptions->redeemedLabel()->text(), "340");
  // 340 of 469 is 72.49, cut to 72. The ring gets the cut share 0.72, so that label and ring
  // agree.
  EXPECT_EQ(redemptions->percentageRedeemedLabel()->text(), "72%");
  ASSERT_TRUE(redemptions->circularGraph());
  EXPECT_DOUBLE_EQ(redemptions->circularGraph()->value(), 0.72);
  EXPECT_DOUBLE_EQ(redemptions->circularGraph()->currentPercentage(), 0.72) << "grown within the second";
  // The ring is a subview of the percentage label, so the two move together.
  EXPECT_EQ(redemptions->circularGraph()->superview(), redemptions->percentageRedeemedLabel());
  EXPECT_FALSE(redemptions->loadingIndicator()->isAnimating());

  auto payments = card<KVPaymentsCardViewController>(dashboard);
  ASSERT_TRUE(payments);
  EXPECT_EQ(payments->paymentLabel()->text().front(), '$');
  // The demo's newest payment is still being processed: not paid yet.
  EXPECT_EQ(payments->paymentTitleLabel()->text(), "Processing \u00b7 " + lastPaymentDateText());
  EXPECT_TRUE(payments->isCardEnabled());

  auto reviews = card<KVReviewsCardViewController>(dashboard);
  ASSERT_TRUE(reviews);
  EXPECT_EQ(reviews->ratingLabel()->text(), "3.3");
  EXPECT_EQ(reviews->reviewTitleLabel()->text(), "Average star rating\n (8 responses)");
  EXPECT_TRUE(reviews->isCardEnabled());

  auto impact = card<KVImpactReportCardViewController>(dashboard);
  ASSERT_TRUE(impact);
  EXPECT_EQ(impact->unitsLabel()->text(), "31,761");
  EXPECT_EQ(impact->periodLabel()->text(), "views on Kolvane in the last 30 days");
  EXPECT_TRUE(impact->isCardEnabled());
  // Slot 2 stands for the last 30 days; the report uses the same number for its month tab.
  EXPECT_EQ(KVImpactReportCardViewController::timeSlotForDashboardInfo(impact->dashboardInfo()), 2);
}

// A dashboard that slides in through the root (as after a login with a business chosen) asks
// for its figures once as it shows, with nothing else laying the screen out: the slide
// announces it before its view is in the window, so its cards were set up without cells.
TEST_F(PhoneDashboardTest, ADashboardSlidInAsksForItsFiguresAsItShows) {
  auto first = openDashboard();
  ASSERT_TRUE(first);
  // Counts the redemption summary requests: the query is cut off, the path must end in "/summary",
  // which is 8 characters, and the reviews' summary under "/ugc/" is left out.
  auto summaries = [this] {
    std::size_t n = 0;
    for (const auto& url : sentPaths()) {
      const std::string path = url.substr(0, url.find('?'));
      n += path.size() >= 8 && path.compare(path.size() - 8, 8, "/summary") == 0 && path.find("/ugc/") == std::string::npos
               ? 1
               : 0;
    }
    return n;
  };
  const std::size_t before = summaries();
  // At least one request from the first dashboard proves that the counter recognises the path;
  // otherwise a count that never moves could be misread.
  ASSERT_GE(before, 1u);

  // openDashboard() is no use here, as it lays the screen out itself. A layout call between this
  // line and the count would create the cells and hide a dashboard that fails to do so.
  router_->presentDashboard();
  settle(2);
  settleRequests();
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(router_->mtRootViewController()->visibleViewController());
  ASSERT_TRUE(navigation);
  auto dashboard = std::dynamic_pointer_cast<KVDashboardViewController>(navigation->viewControllers().front());
  ASSERT_TRUE(dashboard);
  ASSERT_NE(dashboard, first);
  ASSERT_TRUE(dashboard->view()->window());
  ASSERT_TRUE(dashboard->cards());
  // One more exactly: none would mean that the cards never got cells, and two that they asked
  // twice.
  EXPECT_EQ(summaries(), before + 1) << "the new dashboard's redemption summary, once";
  auto redemptions = card<KVRedemptionsCardViewController>(dashboard);
  ASSERT_TRUE(redemptions);
  ASSERT_TRUE(redemptions->isViewLoaded());
  EXPECT_EQ(redemptions->soldLabel()->text(), "469");
}

TEST_F(PhoneDashboardTest, CardStatesFromTheFigures) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  showAllCards(dashboard);
  // A hand-made info is shown directly, without requests. The same object serves the whole test,
  // so figures set in an earlier step are still there in the later ones.
  auto info = KVDashboardInfo::createEntity();
  auto redemptions = card<KVRedemptionsCardViewController>(dashboard);
  // No info means unknown, not zero: the labels show "--" and the ring leaves the label.
  redemptions->displayInfo(nullptr);
  EXPECT_EQ(redemptions->soldLabel()->text(), "--");
  EXPECT_EQ(redemptions->percentageRedeemedLabel()->text(), "--");
  EXPECT_FALSE(redemptions->circularGraph()->superview());
  // With nothing redeemed and nothing open the total is 0; the share must come out as 0% without
  // dividing, and the ring needs no timer.
  info->setUnitsReedemed(0);
  info->setUnitsUnredeemed(0);
  redemptions->displayInfo(info);
  EXPECT_EQ(redemptions->percentageRedeemedLabel()->text(), "0%");
  EXPECT_EQ(redemptions->circularGraph()->value(), 0);
  EXPECT_FALSE(redemptions->circularGraph()->hasTimer());
  // Sold is the sum of both figures: 3 of 7 is 42.86, cut to 42.
  info->setUnitsReedemed(3);
  info->setUnitsUnredeemed(4);
  redemptions->displayInfo(info);
  EXPECT_EQ(redemptions->percentageRedeemedLabel()->text(), "42%");
  auto ring = redemptions->circularGraph();
  EXPECT_DOUBLE_EQ(ring->value(), 0.42);
  // The growth time follows the share, so the speed is the same for each ring: 0.42 takes 42 ticks
  // and a full ring 100.
  EXPECT_DOUBLE_EQ(ring->percentageStep(), 0.01) << "a hundredth of a turn per tick";
  // A refresh with an unchanged share must not start the growth again from zero, so the object
  // itself is compared.
  redemptions->displayInfo(info);
  EXPECT_EQ(redemptions->circularGraph(), ring) << "the same share keeps its ring";
  info->setUnitsReedemed(7);
  info->setUnitsUnredeemed(0);
  redemptions->displayInfo(info);
  EXPECT_EQ(redemptions->percentageRedeemedLabel()->text(), "100%");

  auto payments = card<KVPaymentsCardViewController>(dashboard);
  info->setPaymentAmount(0);
  payments->displayInfo(info);
  EXPECT_EQ(payments->paymentLabel()->text(), "");
  EXPECT_EQ(payments->paymentTitleLabel()->text(), "No payments yet");
  EXPECT_FALSE(payments->isCardEnabled());
  payments->displayInfo(nullptr);
  EXPECT_EQ(payments->paymentLabel()->text(), "--");

  auto reviews = card<KVReviewsCardViewController>(dashboard);
  info->setRatingRecommend(4.0f);
  info->setTotalRecommend(1);
  reviews->displayInfo(info);
  EXPECT_EQ(reviews->ratingLabel()->text(), "4.0");
  EXPECT_EQ(reviews->reviewTitleLabel()->text(), "Average star rating\n (1 response)");
  EXPECT_EQ(reviews->starsView()->rating(), 4.0);
  // The rating of 4.0 is still set, but without a single response it does not count.
  info->setTotalRecommend(0);
  reviews->displayInfo(info);
  EXPECT_EQ(reviews->ratingLabel()->text(), "- - -");
  EXPECT_EQ(reviews->reviewTitleLabel()->text(), "No ratings yet");
  EXPECT_FALSE(reviews->isCardEnabled());
  // No info reads "No reviews yet", while an info without ratings reads "No ratings yet".
  reviews->displayInfo(nullptr);
  EXPECT_EQ(reviews->reviewTitleLabel()->text(), "No reviews yet");

  auto impact = card<KVImpactReportCardViewController>(dashboard);
  info->setImpactReportUnits(5);
  info->setImpactReportDays(1);
  impact->displayInfo(info);
  EXPECT_EQ(impact->unitsLabel()->text(), "5");
  EXPECT_EQ(impact->periodLabel()->text(), "views on Kolvane yesterday");
  EXPECT_EQ(KVImpactReportCardViewController::timeSlotForDashboardInfo(info), 0);
  // The 5 units are still set. A period of 0 days alone makes the card report no views.
  info->setImpactReportDays(0);
  impact->displayInfo(info);
  EXPECT_EQ(impact->unitsLabel()->text(), "- - -");
  EXPECT_EQ(impact->periodLabel()->text(), "No views in the last 30 days");
}

TEST_F(PhoneDashboardTest, BookingSummaryModes) {
  auto summary = std::make_shared<KVBookingSummaryView>(ui::Rect(0, 0, 200, 120));
  // Collects the label texts depth first, so the expected lists also fix the order of the lines,
  // including a label nested in a spacer.
  auto texts = [&] {
    std::vector<std::string> out;
    std::function<void(const std::shared_ptr<ui::View>&)> walk = [&](const std::shared_ptr<ui::View>& v) {
      for (const auto& sub : v->subviews()) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(sub)) out.push_back(label->text());
        walk(sub);
      }
    };
    walk(summary);
    return out;
  };
  auto colorOfFirst = [&] { return std::dynamic_pointer_cast<ui::Label>(summary->subviews().front())->textColor(); };
  summary->setupWithNew(0, 0, 0, 0);
  EXPECT_EQ(texts(), (std::vector<std::string>{"0", "Confirmed\nBookings"}));
  EXPECT_EQ(colorOfFirst(), UIColorMerchant::MTMediumGrayColor());
  // The arguments start with new, cancelled and urgent. Urgent bookings on their own take the
  // whole view in red; the 5 in fourth place appears nowhere.
  summary->setupWithNew(0, 0, 2, 5);
  EXPECT_EQ(texts(), (std::vector<std::string>{"2", "Urgent\nBookings"}));
  EXPECT_EQ(colorOfFirst(), UIColorMerchant::MTRedColor());
  summary->setupWithNew(3, 0, 1, 0);
  EXPECT_EQ(texts(), (std::vector<std::string>{"\n1 urgent", "3 new\n"}));
  // With all three kinds the view lists urgent, new and cancelled, whatever order the arguments
  // came in, and the 9 in fourth place stays out.
  summary->setupWithNew(3, 2, 1, 9);
  EXPECT_EQ(texts(), (std::vector<std::string>{"1 urgent", "3 new", "2 cancelled"}));
  // The cancelled line sits in a centred spacer between the other two.
  summary->layoutIfNeeded();
  // The subviews are addressed by position, which follows the order urgent, new, spacer.
  auto urgent = summary->subviews()[0];
  auto fresh = summary->subviews()[1];
  auto spacer = summary->subviews()[2];
  EXPECT_EQ(urgent->frame().minY(), 0);
  EXPECT_EQ(fresh->frame().maxY(), 120);
  EXPECT_EQ(spacer->frame().width(), 200);
  EXPECT_GE(spacer->subviews().front()->frame().minY(), 0);
}

TEST_F(PhoneDashboardTest, AFailedBookingRequestLeavesTheStateUnknown) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  enableBookingsAndShowAllCards(dashboard);
  auto bookings = card<KVBookingsCardViewController>(dashboard);
  ASSERT_TRUE(bookings);
  EXPECT_FALSE(bookings->isStateUnknown());
  auto info = bookings->dashboardInfo();
  // A copy taken before the failure, to compare with the info afterwards: the card keeps the same
  // info object throughout.
  const auto pending = info->pendingBookings();
  ASSERT_TRUE(pending);
  EXPECT_EQ(bookings->pendingCounterLabel()->text(), std::to_string(*pending));

  // The fault answers one request only; the later reload gets the normal answer again.
  sandbox().script("GET", "v2/merchants/3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01/booking/reservation_requests/stats",
                   sandbox::Fault::withStatus(503));
  bookings->reloadDisplays();
  // Checked before the loop runs on, while the request is still on its way.
  EXPECT_TRUE(bookings->loadingIndicator()->isAnimating());
  settleRequests();
  EXPECT_TRUE(bookings->isStateUnknown());
  EXPECT_EQ(info->pendingBookings(), pending) << "the counts held stay";
  EXPECT_EQ(bookings->bookingsTitleLabel()->text(), "- - -");
  // A failure must not look like an empty list, which would tell the merchant that nobody is
  // waiting.
  EXPECT_NE(bookings->bookingsTitleLabel()->text(), "No reservations waiting");
  EXPECT_FALSE(bookings->loadingIndicator()->isAnimating());

  // The next answer shows the counts again.
  bookings->reloadDisplays();
  settleRequests();
  EXPECT_FALSE(bookings->isStateUnknown());
  // The same count as before the failure, now read from a fresh answer.
  EXPECT_EQ(bookings->pendingCounterLabel()->text(), std::to_string(*pending));

  // A failed impact report keeps its figures too.
  auto impact = card<KVImpactReportCardViewController>(dashboard);
  const auto units = impact->dashboardInfo()->impactReportUnits();
  sandbox().script("GET", "v2/merchants/3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01/deals/performance/bestof",
                   sandbox::Fault::withStatus(500));
  impact->reloadDisplays();
  settleRequests();
  EXPECT_TRUE(impact->isStateUnknown());
  EXPECT_EQ(impact->dashboardInfo()->impactReportUnits(), units);
  EXPECT_EQ(impact->unitsLabel()->text(), "- - -");
  // The card stays open to taps although its figure is unknown, since the report can still be
  // opened.
  EXPECT_TRUE(impact->isCardEnabled());
}

TEST_F(PhoneDashboardTest, TheBookingsCardRefreshedAgainAndAgainKeepsOneSetOfLabelsAndConstraints) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  enableBookingsAndShowAllCards(dashboard);
  auto bookings = card<KVBookingsCardViewController>(dashboard);
  ASSERT_TRUE(bookings);
  std::shared_ptr<KVBookingSummaryView> summary;
  // The card's summary view is found by walking its view tree. The lambda calls itself, which is
  // why it is held in a std::function.
  std::function<void(const std::shared_ptr<ui::View>&)> find = [&](const std::shared_ptr<ui::View>& v) {
    if (auto found = std::dynamic_pointer_cast<KVBookingSummaryView>(v)) summary = found;
    for (const auto& sub : v->subviews()) find(sub);
  };
  find(bookings->view());
  ASSERT_TRUE(summary);
  const auto labels = summary->subviews().size();
  const auto constraints = summary->constraints().size();
  // Without labels at the start the comparisons at the end would hold for an empty view and prove
  // nothing.
  ASSERT_GT(labels, 0u);
  // Each time the dashboard shows again the card asks for the counts and refills its summary.
  for (int refresh = 0; refresh < 5; ++refresh) {
    bookings->reloadDisplays();
    settleRequests();
    ui::Interaction::layout();
  }
  // One request from the first showing and five from the refreshes. This shows that each round
  // really fetched, so the steady counts below are not those of a card that did nothing.
  EXPECT_EQ(sandbox().requests("GET", "v2/merchants/3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01/booking/reservation_requests/stats").size(), 6u);
  EXPECT_EQ(summary->subviews().size(), labels);
  EXPECT_EQ(summary->constraints().size(), constraints);
}

TEST_F(PhoneDashboardTest, OnEmeaTheBookingsCardStopsLoadingAtOnce) {
  StoredLogin login;
  login.username = "inhaber@lindenhof.example";
  login.merchantId = "20001";
  login.country = "DE";
  auto dashboard = openDashboard(login);
  ASSERT_TRUE(dashboard);
  // The country has no bookings, so the list shows no such card; one made anyway asks a back end
  // without bookings and must not spin for ever.
  auto bookings = std::dynamic_pointer_cast<KVBookingsCardViewController>(
      dashboard->cardViewControllerWithIdentifier("sb_bookingsCard"));
  ASSERT_TRUE(bookings);
  // Loads the view first, because the labels and the loading indicator checked below belong to it.
  bookings->view();
  bookings->fillData();
  // Nothing runs the loop between fillData() and this line, so the card has to stop its indicator
  // within that call.
  EXPECT_FALSE(bookings->loadingIndicator()->isAnimating());
  EXPECT_TRUE(bookings->isStateUnknown());
  EXPECT_EQ(bookings->bookingsTitleLabel()->text(), "- - -");
}

TEST_F(PhoneDashboardTest, TapsReportTheCardAndOpenItsFeature) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  enableBookingsAndShowAllCards(dashboard);
  // Returns to the dashboard and empties the recorder last, after the pop has settled, so that
  // each tap starts with no events left from the one before.
  auto back = [&] {
    dashboard->navigationController()->popToRootViewController(false);
    settle();
    recorder_->events.clear();
  };
  back();

  tapCard(dashboard, card<KVRedemptionsCardViewController>(dashboard));
  settle();
  // A tap reports the click with its data first and the analytics event second. The keys appear
  // sorted, and the values are the same ones the card displays.
  EXPECT_EQ(recorder_->events,
            (std::vector<std::string>{"SX:dashboard/campaign_tile {count_redeemed=340,count_sold=469,percent_redeem=72%} @0",
                                      "GA:DASHBOARD/REDEMPTION_CLICK/-/-"}));
  EXPECT_EQ(top(dashboard), "MTDealsViewController");
  back();

  auto bookings = card<KVBookingsCardViewController>(dashboard);
  tapCard(dashboard, bookings);
  settle();
  ASSERT_EQ(recorder_->events.size(), 2u);
  // The counts depend on the demo bookings, so only the fixed beginnings of both events are
  // compared.
  EXPECT_EQ(recorder_->events[0].rfind("SX:dashboard/booking_tile {count_cancelled=", 0), 0u) << recorder_->events[0];
  EXPECT_EQ(recorder_->events[1].rfind("GA:DASHBOARD/BOOKING_CLICK/WITH_", 0), 0u) << recorder_->events[1];
  auto container = std::dynamic_pointer_cast<BookingsScreen>(dashboard->navigationController()->topViewController());
  ASSERT_TRUE(container);
  // Tab 0 opens while reservations are pending, tab 1 otherwise.
  EXPECT_EQ(container->defaultViewController, bookings->dashboardInfo()->pendingBookingsValue() != 0 ? 0 : 1);
  back();

  tapCard(dashboard, card<KVImpactReportCardViewController>(dashboard));
  settle();
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"SX:dashboard/impactreport_tile {amount=31,761} @0",
                                                         "GA:DASHBOARD/IMPACT_CLICK/-/-"}));
  EXPECT_EQ(top(dashboard), "MTImpactReportViewController");
  back();

  tapCard(dashboard, card<KVReviewsCardViewController>(dashboard));
  settle();
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"SX:dashboard/feedback_tile {stars_recommended=3.3} @0",
                                                         "GA:DASHBOARD/FEEDBACK_CLICK/-/-"}));
  EXPECT_EQ(top(dashboard), "FeedbackListViewController");
  back();

  // A payments card without a payment reports the tap but opens nothing.
  auto payments = card<KVPaymentsCardViewController>(dashboard);
  // Changes the info the card itself holds, so this step comes last and the earlier taps see the
  // real payment.
  auto info = payments->dashboardInfo();
  info->setPaymentAmount(0);
  payments->displayInfo(info);
  tapCard(dashboard, payments);
  settle();
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"SX:dashboard/payment_tile {paid_amount=N/A,payment_date=N/A} @0",
                                                         "GA:DASHBOARD/PAYMENT_CLICK/-/-"}));
  EXPECT_EQ(top(dashboard), "KVDashboardViewController");
}

TEST_F(PhoneDashboardTest, TheBarButtonsAndTheHelpSheet) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  EXPECT_EQ(dashboard->title(), "Merchant Center");
  EXPECT_EQ(dashboard->helloLabel()->text(), "Hello");
  recorder_->events.clear();

  ASSERT_TRUE(ui::Interaction::tap(dashboard->redeemButton()));
  settle();
  EXPECT_EQ(top(dashboard), "MTRedeemViewController");
  // The redeem screen is pushed and has to be popped, whereas the settings below are presented and
  // have to be dismissed.
  dashboard->navigationController()->popToRootViewController(false);
  settle();

  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(dashboard->settingsBarButtonIcon()));
  settle();
  EXPECT_EQ(nameOf(dashboard->presentedViewController()), "KVSettingsMainViewController");
  dashboard->presentedViewController()->dismiss(false);
  settle();
  {
    // The avatar, tinted as a template once the dashboard shows again, keeps its figure: a
    // picture without see-through parts would be tinted into a plain disc.
    auto avatar = ui::Interaction::find("Settings");
    ASSERT_TRUE(avatar);
    ui::Interaction::layout();
    // Converted to window coordinates. The picture is rendered at scale 1, so a point in them is
    // also a pixel.
    const ui::Rect frame = avatar->convertRectTo(avatar->bounds(), nullptr);
    auto image = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(image);
    // Two samples inside the disc: the head 3 points above the centre, and the plain disc 9 points
    // to the left of it.
    const ui::Color head = image->pixelAt(static_cast<int>(frame.midX()), static_cast<int>(frame.midY() - 3));
    const ui::Color rim = image->pixelAt(static_cast<int>(frame.midX() - 9), static_cast<int>(frame.midY()));
    EXPECT_GT(head.red, rim.red + 0.1) << "the head is drawn in the disc's colour";
  }

  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(dashboard->supportBarButtonItem()));
  settle();
  auto sheet = ui::Interaction::visibleAlert();
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->actions().size(), 4u);
  EXPECT_TRUE(ui::Interaction::chooseAlertAction("Getting started"));
  settle();
  EXPECT_EQ(nameOf(dashboard->presentedViewController()), "MTOnboardingViewController") << "also after the tour was seen";
  // The clicks in the order of the three taps since the recorder was emptied. The filter leaves
  // out the analytics events.
  EXPECT_EQ(recorder_->with("SX:"),
            (std::vector<std::string>{"SX:action_center/redemption", "SX:top_nav/settings", "SX:top_nav/help"}));
}

// The un-pause offer's banner stays until it is answered: on the phone it rests under the top
// bar, so a click on the avatar (or help) reaches the bar, not the banner. While the settings
// cover the dashboard the banner waits in line, and it comes back when they go.
TEST_F(PhoneDashboardTest, AStayingBannerLeavesTheTopBarToTheMerchant) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  auto banner = std::make_shared<UnpauseNotificationBanner>();
  int actions = 0;
  banner->setupNotificationWithTitle("Your deal is paused.\nTap to sell it again", "ic_redemptions_tile_icon",
                                     [&actions] { ++actions; }, [] {});
  // Both checks look at the presented controller, so opening the settings is what covers the
  // banner here and closing them is what lets it return.
  banner->setSafetyCheck([&dashboard] { return !dashboard->presentedViewController(); });
  banner->setCoverCheck([&dashboard] { return dashboard->presentedViewController() != nullptr; });
  // Without hiding by itself, the banner cannot vanish for lack of time while the test goes on.
  banner->showNotificationWithAutohide(false);
  settle(1);
  auto view = banner->notificationView();
  ASSERT_TRUE(view->superview());
  auto bar = dashboard->navigationController()->navigationBar();
  // The bar's frame is taken in window coordinates, to be comparable with the banner, which spans
  // the window's width.
  const ui::Rect barFrame = bar->convertRectTo(bar->bounds(), nullptr);
  EXPECT_EQ(view->frame().origin.y, barFrame.maxY()) << "under the top bar";
  EXPECT_EQ(view->frame().size.width, window_->bounds().size.width);

  auto avatar = ui::Interaction::find("Settings");
  ASSERT_TRUE(avatar);
  const ui::Rect place = avatar->convertRectTo(avatar->bounds(), nullptr);
  // Taps a point of the window, not the avatar itself, so that whatever lies on top there gets the
  // touch. A banner over the bar would take it and raise the action count.
  ASSERT_TRUE(ui::Interaction::tapAt({place.midX(), place.midY()}, window_));
  settle();
  EXPECT_EQ(nameOf(dashboard->presentedViewController()), "KVSettingsMainViewController") << "the click reached the avatar";
  EXPECT_EQ(actions, 0);
  EXPECT_FALSE(view->superview()) << "not left beneath the settings";
  // Out of the view tree but still counted as visible: the banner is waiting, not dismissed.
  EXPECT_TRUE(banner->notificationVisible()) << "the offer waits";
  dashboard->presentedViewController()->dismiss(false);
  settle(1);
  ASSERT_TRUE(view->superview()) << "back once the settings went";
  EXPECT_EQ(view->frame().origin.y, barFrame.maxY());
  // The banner itself still takes its tap.
  ASSERT_TRUE(ui::Interaction::tap(view->actionButton()));
  settle(1);
  // One action in all, from this tap alone; answering the banner also takes it away.
  EXPECT_EQ(actions, 1);
  EXPECT_FALSE(view->superview());
}

// While a block is up (a required update, the country block), the tour is neither built nor shown:
// not as the dashboard appears again, nor from the help's "Getting started".
TEST_F(PhoneDashboardTest, TheTourIsNotShownOverABlock) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  for (const auto kind : {KVApplicationBlock::Kind::requiredUpdate, KVApplicationBlock::Kind::country}) {
    SCOPED_TRACE(kind == KVApplicationBlock::Kind::country ? "country block" : "required update");
    auto block = raiseBlock(kind);
    ASSERT_TRUE(block);
    settle();
    ASSERT_EQ(ui::Interaction::visibleAlert(), block->controller());
    // Emptied once the block is up, so the count below covers only the attempts that follow.
    calls_->clear();
    // Three ways to the tour: the dashboard appearing, a request that honours the presentation
    // check, and one that skips it. The block has to stop the last one too.
    dashboard->viewDidAppear(false);
    dashboard->presentOnboardingViewControllerSkipPresentationCheck(false);
    dashboard->presentOnboardingViewControllerSkipPresentationCheck(true);
    settle();
    // No view was even loaded, which is stricter than no tour being on screen.
    EXPECT_EQ(count("view:MTOnboardingViewController"), 0u);
    EXPECT_EQ(ui::Interaction::visibleAlert(), block->controller());
    EXPECT_NE(nameOf(dashboard->presentedViewController()), "MTOnboardingViewController");
    // Clears the block, its alert and the alerts waiting behind it, so that the second kind is
    // raised on an empty screen.
    KVApplicationBlock::reset();
    if (auto host = block->controller()->presentingViewController()) host->dismiss(false);
    Alert::discardWaitingAlerts();
    settle();
  }
}

TEST_F(PhoneDashboardTest, RendersOfThePhoneDashboard) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  render("phone-cards");
  merchant()->setBookingsEnabled(true);
  dashboard->setupDashboard();
  ui::Interaction::layout();
  settleRequests();
  settle(2);
  render("phone-cards-with-bookings");
  dashboard->collectionView()->setContentOffset({0, 300});
  ui::Interaction::layout();
  settle(1);
  render("phone-cards-with-bookings-scrolled");
  // Without the impact report and the bookings, the redemptions and reviews cards grow to one and
  // a half times their height.
  disableFeatures({"impactReport"});
  merchant()->setBookingsEnabled(false);
  dashboard->setupDashboard();
  dashboard->collectionView()->setContentOffset({0, 0});
  ui::Interaction::layout();
  settleRequests();
  settle(2);
  render("phone-cards-tall");
  // A user who may only redeem has no cards, so this picture shows the empty dashboard.
  merchant()->setAccessLevel(2);
  dashboard->setupDashboard();
  ui::Interaction::layout();
  render("phone-redeem-only");
}

// Turned on its side and back, the cards take the list's new width at once: no scroll is needed
// to lay them out again, with and without the half-width cards of a merchant taking bookings.
TEST_F(PhoneDashboardTest, CardsFollowTheWidthRightAfterARotation) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  auto& app = ui::Application::shared();
  // Checks the cells visible at the moment against the window's present width, the value a
  // rotation changes. An ASSERT in here ends only this lambda, not the test.
  const auto expectCardsSpan = [&](const std::string& where) {
    ui::Interaction::layout();
    const auto& list = dashboard->collectionView();
    const double width = window_->bounds().width();
    EXPECT_DOUBLE_EQ(list->frame().width(), width) << where;
    const auto cells = list->visibleCells();
    ASSERT_FALSE(cells.empty()) << where;
    double right = 0;
    for (const auto& cell : cells) {
      auto card = std::dynamic_pointer_cast<KVCardCollectionViewCell>(cell);
      ASSERT_TRUE(card && card->childViewController()) << where;
      const double factor = card->childViewController()->widthFactor();
      const ui::Rect frame = cell->frame();
      // The same rule as in sizeForItem(): the width less 10 for a full card, half the width less
      // 7 for a half one.
      EXPECT_DOUBLE_EQ(frame.width(), width * factor - (factor == 1.0 ? 10 : 7)) << where << " card at " << frame.minY();
      // The card's own view fills its cell.
      EXPECT_DOUBLE_EQ(card->childViewController()->view()->frame().width(), frame.width()) << where;
      right = std::max(right, frame.maxX());
    }
    // The rightmost card ends 5 points before the edge; the limit of 6 leaves one point of slack.
    EXPECT_GE(right, width - 6) << where << ": the cards end at " << right << " of " << width;
  };
  for (const bool bookings : {false, true}) {
    const std::string kind = bookings ? "with bookings, " : "";
    // The second round adds the bookings card and with it the half-width payments and reviews
    // cards.
    if (bookings) enableBookingsAndShowAllCards(dashboard);
    expectCardsSpan(kind + "upright");
    // A duration of 0 turns the screen without animation, so the new width can be checked right
    // away.
    app.rotate(ui::InterfaceOrientation::LandscapeLeft, 0);
    expectCardsSpan(kind + "on its side");
    if (!bookings) render("phone-cards-landscape");
    app.rotate(ui::InterfaceOrientation::Portrait, 0);
    expectCardsSpan(kind + "upright again");
  }
}

TEST(DashboardTrackingTest, EachClickHasItsWidgetContentAndData) {
  auto recorder = std::make_shared<Recorder>();
  Tracking::setSharedInstance(std::make_shared<Tracking>(recorder, recorder));
  KVDashboardTracking::topNavSettingsClick();
  KVDashboardTracking::topNavHelpClick();
  KVDashboardTracking::actionCenterRedemptionClick();
  // Passed with percent_redeem first but recorded in key order, so the order of the arguments has
  // no effect on the result.
  KVDashboardTracking::dashboardCampaignTileClickWithData({{"percent_redeem", "42%"}, {"count_redeemed", "3"}, {"count_sold", "7"}});
  KVDashboardTracking::dashboardBookingTileClickWithData({{"count_pending", "2"}});
  KVDashboardTracking::dashboardPaymentTileClickWithData({{"paid_amount", "N/A"}});
  KVDashboardTracking::dashboardFeedbackTileClickWithData({{"stars_recommended", "4.0"}});
  KVDashboardTracking::dashboardImpactReportTileClickWithData({{"amount", "5"}});
  // Clicks without data have neither braces nor a position; those with data report position 0.
  EXPECT_EQ(recorder->events, (std::vector<std::string>{
                                  "SX:top_nav/settings",
                                  "SX:top_nav/help",
                                  "SX:action_center/redemption",
                                  "SX:dashboard/campaign_tile {count_redeemed=3,count_sold=7,percent_redeem=42%} @0",
                                  "SX:dashboard/booking_tile {count_pending=2} @0",
                                  "SX:dashboard/payment_tile {paid_amount=N/A} @0",
                                  "SX:dashboard/feedback_tile {stars_recommended=4.0} @0",
                                  "SX:dashboard/impactreport_tile {amount=5} @0",
                              }));
  // This test has no fixture to tidy up after it, so it takes its recorder out of the shared
  // instance itself.
  Tracking::setSharedInstance(nullptr);
}

// The payments card words the last payment's date by where the payment stands.
class PhoneLastPaymentTest : public PhoneDashboardTest, public ::testing::WithParamInterface<LastPaymentWording> {};

TEST_P(PhoneLastPaymentTest, TheLastPaymentIsWordedByItsStatus) {
  // Set before the dashboard opens, because the card reads the status from the answer it fetches
  // then.
  setLastPaymentStatus(GetParam().status);
  StoredLogin login;
  auto dashboard = openDashboard(login);
  ASSERT_TRUE(dashboard);
  showAllCards(dashboard);
  auto payments = card<KVPaymentsCardViewController>(dashboard);
  ASSERT_TRUE(payments);
  EXPECT_EQ(payments->paymentLabel()->text(), "$964");
  // For "voided" this reads "Voided · " followed by the date. The date comes from the merchant's
  // info, so the expectation follows whatever date the demo data holds.
  EXPECT_EQ(payments->paymentTitleLabel()->text(), GetParam().words + lastPaymentDateText());
  EXPECT_TRUE(payments->isCardEnabled());
  render(std::string("phone-last-payment-") + GetParam().status);
}

// The status doubles as the test's name. GoogleTest accepts only letters, digits and underscores
// there, so a new status has to keep to them.
INSTANTIATE_TEST_SUITE_P(Statuses, PhoneLastPaymentTest, ::testing::ValuesIn(kLastPaymentWordings),
                         lastPaymentWordingLabel);

}  // namespace
}  // namespace dashboard_test

namespace dashboard_test {
namespace {

// The impact card opens the report on the card's own period: the "last 30 days" card on the
// month tab, with the month's figures, as a merchant taps it.
TEST_F(PhoneDashboardTest, TheImpactCardOpensTheReportOnItsPeriod) {
  // Registers the report's own module, so that the tap opens the real screen, whose tabs are read
  // below.
  MTImpactReportPresenter::registerModule();
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  showAllCards(dashboard);
  auto impact = card<KVImpactReportCardViewController>(dashboard);
  ASSERT_TRUE(impact);
  // The expected tab depends on the period the card shows, so that period is made sure of first.
  ASSERT_EQ(impact->periodLabel()->text(), "views on Kolvane in the last 30 days");
  tapCard(dashboard, impact);
  settleRequests();
  settle(1);
  auto report = std::dynamic_pointer_cast<ImpactReportViewController>(dashboard->navigationController()->topViewController());
  ASSERT_TRUE(report);
  EXPECT_EQ(report->topView()->timeSlots()->selectedSegmentIndex(), 2) << "the month tab";
}

// The payments card's icon stands beside an amount in the merchant's currency: it carries no
// lettering, so no currency sign of its own (a euro sign stood beside dollar amounts).
TEST_F(PhoneDashboardTest, ThePaymentsCardsIconCarriesNoCurrencySign) {
  auto dashboard = openDashboard();
  ASSERT_TRUE(dashboard);
  showAllCards(dashboard);
  auto payments = card<KVPaymentsCardViewController>(dashboard);
  ASSERT_TRUE(payments);
  ASSERT_EQ(payments->paymentLabel()->text().front(), '$') << "a dollar amount";
  std::vector<std::string> icons;
  // Gathers the names of the pictures in image views that are not hidden themselves.
  std::function<void(const std::shared_ptr<ui::View>&)> collect = [&](const std::shared_ptr<ui::View>& view) {
    if (auto image = std::dynamic_pointer_cast<ui::ImageView>(view); image && image->image() && !image->isHidden()) {
      icons.push_back(image->image()->name());
    }
    for (const auto& sub : view->subviews()) collect(sub);
  };
  collect(payments->view());
  // An empty list would skip the loop below and let the test pass without having looked at any
  // icon.
  ASSERT_FALSE(icons.empty()) << "the card shows its icon";
  for (const auto& name : icons) {
    SCOPED_TRACE(name);
    std::ifstream file(ui::resourcesRoot() / "images" / (name + ".svg"));
    ASSERT_TRUE(file) << "the icon is a drawing of the resources";
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    const std::string drawing((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Lettering in an SVG drawing is a text element, so the search for its opening tag covers any
    // wording; the signs are searched for separately below.
    EXPECT_EQ(drawing.find("<text"), std::string::npos) << "no lettering in the icon";
    for (const char* sign : {"\u20ac", "$", "\u00a3", "\u00a5"}) {
      EXPECT_EQ(drawing.find(sign), std::string::npos) << "no currency sign " << sign;
    }
  }
}

}  // namespace
}  // namespace dashboard_test
