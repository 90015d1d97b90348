/*
 * Drives the deal screens through the feature router, once per idiom: opening the campaigns list
 * and a deal from it, opening a deal directly by id, and refreshing whichever is active. Each test
 * logs in, starts the router, presents a feature, finds its screen and waits for the sandbox's
 * answers. Request counts show that a refresh really reaches the server side.
 */
#include <gtest/gtest.h>

#include "Source/deals/DealDetail/DealDetailViewController.h"
#include "Source/deals/Deals/MTDealsPresenter.h"
#include "Source/deals/Deals/MTDealsViewController.h"
#include "Source/shell/module/MTFloatingActionViewProtocol.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "tests/Source/deals/DealsTestSupport.h"

// The deal screens as the feature router opens them: the campaigns feature, a deal from a link,
// and the router's refreshes.
class DealsRouterTest : public DealsSandboxTest, public ::testing::WithParamInterface<ui::UserInterfaceIdiom> {
 protected:
  void SetUp() override {
    DealsSandboxTest::SetUp();
    useIdiom(GetParam());
  }
  void TearDown() override {
    // The floating view and the fixture's own router reference go first; the base TearDown then
    // clears the window and the shared router.
    MTFloatingActionViewProtocol::setSharedView(nullptr);
    router_.reset();
    DealsSandboxTest::TearDown();
  }
  void startRouter() {
    router_ = MTFeatureRouter::create();
    MTFeatureRouterProtocol::setShared(router_);
    window_ = ui::Window::create();
    window_->setRootViewController(router_->rootViewController());
    window_->makeKeyAndVisible();
    settle();
  }
  // Climbs from the top controller through its parents, also trying the top screen of each
  // navigation controller on the way, and returns null when no T is found.
  template <class T>
  std::shared_ptr<T> find() {
    for (auto vc = ui::Interaction::topViewController(); vc; vc = vc->parentViewController()) {
      if (auto found = std::dynamic_pointer_cast<T>(vc)) return found;
      if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(vc)) {
        if (auto found = std::dynamic_pointer_cast<T>(navigation->topViewController())) return found;
      }
    }
    return nullptr;
  }

  std::shared_ptr<MTFeatureRouter> router_;
};

INSTANTIATE_TEST_SUITE_P(Idioms, DealsRouterTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad),
                         deals_test::idiomLabel);

TEST_P(DealsRouterTest, TheCampaignsFeatureLoadsOpensADealAndRefreshes) {
  logInOwner();
  startRouter();
  router_->presentDealsListCustomModalAnimated(false);
  settle();
  auto campaigns = find<MTDealsViewController>();
  ASSERT_TRUE(campaigns);
  answer([&] { return campaigns->collectionView()->numberOfSections() == 3; });
  snapshot("router-campaigns");
  // The list already has three sections, so waiting for those alone would pass at once. The
  // earlier count makes the wait hold out for a new request.
  const auto before = requestCount(dealsPath());
  ASSERT_TRUE(router_->isDealsListActiveFeature());
  EXPECT_TRUE(router_->refreshDealsListIfActiveFeature());
  answer([&] { return requestCount(dealsPath()) > before && campaigns->collectionView()->numberOfSections() == 3; });
  campaigns->collectionView()->tapItem(ui::IndexPath::forItem(1, 2));
  settle();
  auto detail = find<DealDetailViewController>();
  ASSERT_TRUE(detail);
  // The wait asks for options too, so a deal that is set but still has none does not end it.
  answer([&] { return detail->deal() && !detail->deal()->options().empty(); });
  EXPECT_EQ(detail->deal()->title(), "Sourdough Baking Class");
  snapshot("router-detail");
}

TEST_P(DealsRouterTest, ALinkOpensTheDealAndTheRouterRefreshesIt) {
  const std::string deal = "a1f4c2d0-5b7e-4c11-9d3a-000000000102";
  logInOwner();
  startRouter();
  router_->presentDealDetailsCustomModalForDeal(deal, false);
  settle();
  auto detail = find<DealDetailViewController>();
  ASSERT_TRUE(detail);
  answer([&] { return detail->deal() && !detail->loadingIndicatorView()->isAnimating(); });
  EXPECT_EQ(requestCount(dealPath(deal)), 1u);
  ASSERT_TRUE(router_->isDealDetailsActiveFeatureForDeal(deal));
  EXPECT_TRUE(router_->refreshDealDetailsIfActiveFeatureForDeal(deal));
  // One request came from opening the deal and one from the refresh, hence exactly 2.
  answer([&] { return requestCount(dealPath(deal)) == 2u && !detail->loadingIndicatorView()->isAnimating(); });
  // The id ends in 101 while the open deal's ends in 102, so the router must decline.
  EXPECT_FALSE(router_->refreshDealDetailsIfActiveFeatureForDeal("a1f4c2d0-5b7e-4c11-9d3a-000000000101"));
}
