// The payments screens as the router opens them on the tablet: from the side menu and from a
// link, against the sandbox's demo payments.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Source/payments/Container/PaymentHistoryContainerViewController.h"
#include "Source/payments/MTPaymentModules.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/router/DeeplinkManager.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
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

}  // namespace
