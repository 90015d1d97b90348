// The payments screens as the router opens them on the tablet: from the side menu and from a
// link, against the sandbox's demo payments.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Source/payments/Container/PaymentHistoryContainerViewController.h"
#include "Source/payments/MTPaymentModules.h"
#include "Source/redemption/MTRedemptionScreens.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/uikit/Alert.h"
#include "Source/shell/module/MTFloatingActionViewProtocol.h"
#include "Source/shell/router/MTFeaturePlaceholderPresenter.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/uikit/MTFloatingActionView.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/router/DeeplinkManager.h"
#include "platform/net/DataTask.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "tests/Source/shell/router/RouterFixture.h"

namespace {

using router_test::RouterFixture;

class PaymentLinksTest : public RouterFixture {
 protected:
  void SetUp() override {
    RouterFixture::SetUp();
    MTPaymentModules::registerModules();
  }
  void TearDown() override {
    MTFeatureRouterProtocol::setShared(nullptr);
    RouterFixture::TearDown();
  }

  // The texts of the navigation bar a person sees on top: the bar that a tap at its middle reaches.
  std::vector<std::string> visibleBarTexts() {
    window_->layoutIfNeeded();
    std::vector<std::string> texts;
    collectBars(window_, texts);
    return texts;
  }
  void collectBars(const std::shared_ptr<ui::View>& view, std::vector<std::string>& texts) {
    if (view->isHidden() || view->alpha() <= 0.01) return;
    if (std::dynamic_pointer_cast<ui::NavigationBar>(view)) {
      const ui::Rect frame = view->convertRectTo(view->bounds(), nullptr);
      auto hit = window_->hitTest({frame.midX(), frame.midY()});
      bool reached = false;
      for (auto v = hit; v; v = v->superview()) reached = reached || v == view;
      if (reached) {
        texts.clear();
        collectLabels(view, texts);
      }
      return;
    }
    for (const auto& child : view->subviews()) collectBars(child, texts);
  }
  static void collectLabels(const std::shared_ptr<ui::View>& view, std::vector<std::string>& texts) {
    if (view->isHidden() || view->alpha() <= 0.01) return;
    if (auto label = std::dynamic_pointer_cast<ui::Label>(view); label && !label->text().empty()) {
      texts.push_back(label->text());
    }
    for (const auto& child : view->subviews()) collectLabels(child, texts);
  }
  // The floating button is there to press: the pointer at its middle reaches it.
  bool buttonReachable() {
    auto floating = std::dynamic_pointer_cast<MTFloatingActionView>(MTFloatingActionViewProtocol::sharedView());
    auto button = floating ? floating->actionButton() : nullptr;
    if (!button || !floating->isVisible() || !button->window()) return false;
    window_->layoutIfNeeded();
    const ui::Rect frame = button->convertRectTo(button->bounds(), nullptr);
    for (auto v = window_->hitTest({frame.midX(), frame.midY()}); v; v = v->superview()) {
      if (v == button) return true;
    }
    return false;
  }
  void tap(const std::string& identifier) {
    auto view = ui::Interaction::find(identifier);
    ASSERT_TRUE(view) << identifier;
    ASSERT_TRUE(ui::Interaction::tap(view)) << identifier;
    settle();
  }
};

// Opened by a link, the tablet's payments screen carries the title it has when opened from the
// menu (with the merchant's name under it).
TEST_F(PaymentLinksTest, TheTabletsPaymentsLinkOpensTheScreenTitledAsFromTheMenu) {
  loggedInRouter(ui::UserInterfaceIdiom::Pad);
  const std::string title = KVLocalizedString("navigation_navigation_payments");

  tap("ic_gburger");
  tap("menu_ic_nav_payments_active");
  const auto fromMenu = visibleBarTexts();
  EXPECT_NE(std::find(fromMenu.begin(), fromMenu.end(), title), fromMenu.end()) << ::testing::PrintToString(fromMenu);
  // Back to the dashboard, so that the link opens the screen rather than refreshing it.
  tap("ic_gburger");
  tap("menu_ic_nav_dashboard_active");

  auto links = DeeplinkManager::create();
  links->setMarketplaceHosts(std::vector<std::string>{"merchant.example.invalid"});
  links->handleDeeplinkURLWithUrl("https://merchant.example.invalid/merchant/center/payments");
  settle();
  auto container = ui::Interaction::find("payment_list_container");
  ASSERT_TRUE(container) << "the payments screen is shown";
  EXPECT_EQ(visibleBarTexts(), fromMenu);
}

// A link's screen opened over the tablet's redemption, then closed (with the pointer or with
// Escape): the redemption is as it was, without the floating button, whose menu would open over
// it; closed in turn, the dashboard has its button again. So for the features a link opens over
// it (the campaigns and the customers are the router's stand-ins here).
TEST_F(PaymentLinksTest, ALinksScreenClosedOverTheRedemptionLeavesItWithoutTheFloatingButton) {
  MTRedemptionScreens::registerScenes();
  MTRedemptionScreens::registerModules();
  // The dashboard's stand-in shows the floating button, as the dashboard does.
  MTRouterModules::registerPresenterClass(
      "MTDashboardPresenter", [] { return std::make_shared<MTFeaturePlaceholderPresenter>("MTDashboardPresenter"); });
  loggedInRouter(ui::UserInterfaceIdiom::Pad);
  // The redemption opens on its code (no camera to ask for).
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  auto button = MTFloatingActionViewProtocol::sharedView();
  ASSERT_TRUE(button);
  ASSERT_TRUE(button->isVisible()) << "the dashboard shows the button";
  auto links = DeeplinkManager::create();
  links->setMarketplaceHosts(std::vector<std::string>{"merchant.example.invalid"});
  struct Case {
    const char* path;
    bool withEscape;
  };
  const Case cases[] = {{"payments", false}, {"payments", true}, {"deals", false}, {"customers", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.withEscape ? " closed with Escape" : " closed with the pointer"));
    router_->presentRedemptionViewControllerAnimated(true);
    settle();
    auto redeem = router_->activeModalViewController();
    ASSERT_EQ(nameOf(redeem), "MTRedeemViewController");
    EXPECT_FALSE(buttonReachable()) << "a fresh redemption has none";

    links->handleDeeplinkURLWithUrl(std::string("https://merchant.example.invalid/merchant/center/") + c.path);
    settle();
    auto linked = router_->activeModalViewController();
    ASSERT_NE(linked, redeem) << "the link's screen is shown over the redemption";
    if (c.withEscape) {
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Escape));
    } else {
      // The close button on the bar, the screen's or its container's.
      std::shared_ptr<ui::BarButtonItem> close;
      for (auto screen = linked; screen && !close; screen = screen->parentViewController()) {
        close = screen->navigationItem()->leftBarButtonItem();
      }
      ASSERT_TRUE(close) << nameOf(linked);
      ASSERT_TRUE(ui::Interaction::tapBarButtonItem(close));
    }
    settle();
    ASSERT_EQ(router_->activeModalViewController(), redeem) << "back on the redemption";
    EXPECT_FALSE(buttonReachable()) << "no floating button over the redemption";

    // The redemption closed: the dashboard's button is back.
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Escape));
    settle();
    EXPECT_EQ(router_->mtRootViewController()->presentedViewController(), nullptr);
    EXPECT_TRUE(buttonReachable()) << "the dashboard shows the button again";
  }
}

// However the merchant opens the payments (the tablet's side menu, a link), the first page is
// asked for once; with every row on screen the list asks once for the page after it, whose
// empty answer ends the list (the only end a list knows).
TEST_F(PaymentLinksTest, PaymentsOpenedFromTheMenuOrALinkAskForTheFirstPageOnce) {
  loggedInRouter(ui::UserInterfaceIdiom::Pad);
  const std::string path = "v2/merchants/" + sandbox().data().merchantWithId("10001")->value("uuid", "") + "/payments";
  auto pages = [&](const std::string& page) {
    std::size_t n = 0;
    for (const auto& request : sandbox().requests("GET", path)) n += request.queryValue("page") == page ? 1 : 0;
    return n;
  };
  auto links = DeeplinkManager::create();
  links->setMarketplaceHosts(std::vector<std::string>{"merchant.example.invalid"});
  const std::vector<std::pair<std::string, std::function<void()>>> ways = {
      {"menu", [this] {
         tap("ic_gburger");
         tap("menu_ic_nav_payments_active");
       }},
      {"link", [&links] { links->handleDeeplinkURLWithUrl("https://merchant.example.invalid/merchant/center/payments"); }},
  };
  for (const auto& [name, open] : ways) {
    SCOPED_TRACE(name);
    const auto first = pages("1");
    const auto second = pages("2");
    open();
    ASSERT_TRUE(waitFor([] { return ui::Interaction::find("payment_list_container") != nullptr; }));
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(waitFor([] { return net::DataTask::runningTaskCount() == 0; }));
      ui::Interaction::layout();
      settle(1);
    }
    EXPECT_EQ(pages("1"), first + 1);
    EXPECT_LE(pages("2"), second + 1);
    EXPECT_EQ(sandbox().requests("GET", path).size(), pages("1") + pages("2")) << "no other page";
    // Back to the dashboard.
    if (name == "menu") {
      tap("ic_gburger");
      tap("menu_ic_nav_dashboard_active");
    } else {
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Escape));
      settle();
    }
  }
}

// The payments link while a block holds the application (the required update): the payments
// screen is not opened and no payments request is sent, on either idiom; once the block has gone
// the same link opens the screen and asks for the payments.
TEST_F(PaymentLinksTest, APaymentsLinkOverABlockSendsNothing) {
  for (const auto idiom : {ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad}) {
    SCOPED_TRACE(idiom == ui::UserInterfaceIdiom::Phone ? "phone" : "tablet");
    loggedInRouter(idiom);
    finishRequestsInFlight();
    auto block = Alert::initWithTitle(std::string("Update"), std::string("This version can no longer be used."),
                                      std::nullopt, {}, std::vector<std::string>{"Update"}, {});
    ASSERT_TRUE(KVApplicationBlock::show(KVApplicationBlock::Kind::requiredUpdate, block));
    settle();
    auto links = DeeplinkManager::create();
    links->setMarketplaceHosts(std::vector<std::string>{"merchant.example.invalid"});
    const auto before = requestsTo("payment").size();
    EXPECT_FALSE(links->handleDeeplinkURLWithUrl("https://merchant.example.invalid/merchant/center/payments"));
    settle();
    finishRequestsInFlight();
    EXPECT_EQ(requestsTo("payment").size(), before);
    EXPECT_EQ(ui::Interaction::visibleAlert(), block->controller());

    // The block lifted (a dismissal of the screens alone would bring it back).
    block->controller()->dismissAnswered(false);
    settle();
    EXPECT_TRUE(links->handleDeeplinkURLWithUrl("https://merchant.example.invalid/merchant/center/payments"));
    settle();
    finishRequestsInFlight();
    EXPECT_GT(requestsTo("payment").size(), before) << "without the block the link asks for the payments";
    ui::Application::shared().reset();
  }
}

}  // namespace
