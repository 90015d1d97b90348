/*
 * Each test logs in a router with the phone idiom, asks it to present bookings without animation,
 * settles, and then inspects the router's active feature. Both entry points must end on the same
 * container type; the link test goes on to the inbox inside it and a refresh.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Source/bookings/Phone/KVBookingContainerViewController.h"
#include "Source/bookings/Phone/KVBookingInboxViewController.h"
#include "tests/Source/shell/router/RouterFixture.h"

namespace {

// The phone's router opens the bookings container from the action button's entry and from links.
class PhoneBookingRouterTest : public router_test::RouterFixture {
 protected:
  void SetUp() override {
    RouterFixture::SetUp();
    KVBookingContainerViewController::registerStoryboard();
  }
  std::shared_ptr<KVBookingContainerViewController> shownContainer() const {
    auto active = router_->activeFeatureViewController();
    // Null both when no feature is active and when another kind of screen is, so one ASSERT_TRUE
    // covers both.
    return std::dynamic_pointer_cast<KVBookingContainerViewController>(active);
  }
};

TEST_F(PhoneBookingRouterTest, TheLinkOpensTheContainerOnThePendingInboxAndRefreshesIt) {
  auto router = loggedInRouter(ui::UserInterfaceIdiom::Phone);
  router->presentBookingCustomModalAnimated(false);
  settle();
  auto container = shownContainer();
  ASSERT_TRUE(container) << nameOf(router->activeFeatureViewController());
  EXPECT_EQ(container->defaultViewController(), MTBookingContainerProtocol::kPendingInbox);
  auto inbox = std::dynamic_pointer_cast<KVBookingInboxViewController>(container->currentViewController());
  ASSERT_TRUE(inbox);
  EXPECT_TRUE(router->isBookingActiveFeature());
  settle();
  EXPECT_TRUE(router->refreshBookingIfActiveFeature());
  // Read with no settle after the refresh, while the inbox is still loading; the pointer was taken
  // earlier, so the refresh must reach that same inbox.
  EXPECT_EQ(inbox->viewStatus(), KVBookingInboxViewController::kStatusLoading);
}

TEST_F(PhoneBookingRouterTest, TheActionButtonsBookingsEntryOpensThePhoneScreen) {
  auto router = loggedInRouter(ui::UserInterfaceIdiom::Phone);
  router->presentBookingViewControllerAnimated(false);
  settle();
  ASSERT_TRUE(shownContainer()) << nameOf(router->activeFeatureViewController());
}

}  // namespace
