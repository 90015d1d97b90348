// The result screens with long outcome texts: the button and the bill fields stay wholly in the
// window and take taps, in portrait and landscape, with the keyboard up too.
#include <string>
#include <vector>

#include "Source/redemption/Classic/KVBillAddView.h"
#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"
#include "Source/redemption/Classic/KVValidatedInvalidViewController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "tests/Source/redemption/classic/ClassicRedemptionTestSupport.h"

namespace {

struct LongOutcome {
  const char* name;
  bool withBill;  // the bill-update screen; otherwise the not-valid screen
  std::string title;
  std::string subtitle;
};

std::vector<LongOutcome> longOutcomes() {
  const std::string date = "Dec 10, 2026";
  const std::string app = KVLocalizedString("redemption_by_merchant_app");
  const std::string serverText =
      "The payment for this voucher was refunded to the customer after a dispute raised with the card issuer; "
      "ask the customer to buy a new voucher or to pay at the counter before you serve the order.";
  return {
      {"AlreadyRedeemed", true, KVLocalizedFormat("voucher_voucher_already_redeemed_with_action", {date, app}),
       "Pastry box for four"},
      {"CheckThisRedemption", true, KVLocalizedString("redemption_record_unclear_title"),
       KVLocalizedFormat("redemption_record_unclear_message", {date, app, "Main Street counter, second floor"})},
      {"ChangedMeanwhile", true, KVLocalizedString("redemption_bill_changed_meanwhile_title"),
       KVLocalizedFormat("redemption_bill_changed_meanwhile_message", {"$1,234.56", "$123.45"})},
      {"ResultNotKnown", true, KVLocalizedString("general_error_general_error_outcome_unknown"),
       KVLocalizedString("general_error_general_error_outcome_unknown_message")},
      {"LongOptionTitle", true, KVLocalizedString("redemption_redeemed_kolvane_title"),
       "Seasonal tasting menu for two with paired wines, dessert platter and a bottle of sparkling to take home"},
      {"AlreadyUsed", false, KVLocalizedString("redemption_used_kolvane_title"),
       KVLocalizedString("redemption_used_kolvane_message") + " " + date + ". " + serverText},
      {"InvalidStatus", false, KVLocalizedString("general_error_general_error_invalid_status"), serverText},
      {"LongTitleAndMessage", false, KVLocalizedFormat("voucher_voucher_already_redeemed_with_action", {date, app}),
       serverText},
  };
}

class ClassicResultLayoutTest : public ClassicRedemptionTest {
 protected:
  void TearDown() override {
    ui::Application::shared().rotate(ui::InterfaceOrientation::Portrait, 0);
    ui::Application::shared().setScreenSize(screenSize_);
    ClassicRedemptionTest::TearDown();
  }

  const ui::Size screenSize_ = ui::Application::shared().portraitScreenSize();

  // The view lies wholly in the window, above the keyboard when it shows, and a tap on it lands.
  void expectReachable(const std::shared_ptr<ui::View>& view, const std::string& what) {
    ui::Interaction::layout();
    const ui::Rect frame = view->convertRectTo(view->bounds(), nullptr);
    const ui::Rect window = window_->bounds();
    double bottom = window.maxY();
    auto& keyboard = ui::Application::shared().keyboard();
    if (keyboard.isVisible()) bottom = std::min(bottom, keyboard.frame().minY());
    const std::string at = what + " at y " + std::to_string(frame.minY()) + "-" + std::to_string(frame.maxY()) +
                           ", bottom " + std::to_string(bottom);
    EXPECT_GE(frame.minX(), window.minX() - 0.5) << at;
    EXPECT_LE(frame.maxX(), window.maxX() + 0.5) << at;
    EXPECT_GE(frame.minY(), window.minY() - 0.5) << at;
    EXPECT_LE(frame.maxY(), bottom + 0.5) << at;
    EXPECT_TRUE(view->window()) << what;
    // Nor is any of it cut off by a scrolling (clipping) view it sits in.
    for (auto parent = view->superview(); parent; parent = parent->superview()) {
      if (!parent->clipsToBounds()) continue;
      EXPECT_TRUE(parent->convertRectTo(parent->bounds(), nullptr).contains(frame))
          << at << ", cut off by its container";
    }
  }
};

TEST_P(ClassicResultLayoutTest, ButtonAndFieldsStayInTheWindowWithLongOutcomes) {
  // The phone's screen, and a smaller one upright (on its side, over the keyboard, it has no room
  // for a field and the button at all).
  std::vector<ui::Size> sizes{ui::Application::shared().portraitScreenSize()};
  if (!isPad()) sizes.push_back({320, 568});
  for (const auto size : sizes)
    for (const auto& outcome : longOutcomes()) {
      for (const auto orientation : {ui::InterfaceOrientation::Portrait, ui::InterfaceOrientation::LandscapeLeft}) {
        if (size.width < sizes.front().width && orientation != ui::InterfaceOrientation::Portrait) continue;
        ui::Application::shared().setScreenSize(size);
        const std::string where = std::string(outcome.name) +
                                  (orientation == ui::InterfaceOrientation::Portrait ? " portrait " : " landscape ") +
                                  std::to_string(int(size.width)) + "x" + std::to_string(int(size.height));
        SCOPED_TRACE(where);
        ui::Application::shared().rotate(orientation, 0);
        std::shared_ptr<KVValidatedViewController> screen;
        if (outcome.withBill) {
          screen = std::make_shared<KVValidatedBillUpdateViewController>();
        } else {
          screen = std::make_shared<KVValidatedInvalidViewController>();
        }
        navigation_->pushViewController(screen, false);
        settle();
        screen->statusTitleLabel()->setText(outcome.title);
        screen->statusSubtitleLabel()->setText(outcome.subtitle);
        screen->view()->setNeedsLayout();
        snapshot(std::string("long-outcome-") + where);
        expectReachable(screen->primaryButton(), where + " button");
        auto bill = std::dynamic_pointer_cast<KVValidatedBillUpdateViewController>(screen);
        if (bill) {
          EXPECT_TRUE(ui::Interaction::tap(bill->billView()->tipBillView())) << where;
          bill->dismissKeyboardAction();
          settle();
          expectReachable(bill->billView()->totalBillView(), where + " bill");
          expectReachable(bill->billView()->tipBillView(), where + " tip");
          // Typing the bill: the keyboard comes up and the fields and the button stay above it.
          EXPECT_TRUE(ui::Interaction::tap(bill->billView()->totalBillView()));
          settle();
          EXPECT_TRUE(ui::Application::shared().keyboard().isVisible());
          expectReachable(bill->billView()->totalBillView(), where + " bill, typing");
          expectReachable(screen->primaryButton(), where + " button, typing");
          // On to the tip as typing goes on (a landscape phone over the keyboard has room for one
          // field and the button): it comes into sight.
          EXPECT_TRUE(ui::Interaction::type("1234"));
          EXPECT_TRUE(ui::Interaction::pressReturn());
          settle();
          EXPECT_TRUE(bill->billView()->editingTip());
          expectReachable(bill->billView()->tipBillView(), where + " tip, typing");
          snapshot(std::string("long-outcome-typing-") + where);
          bill->dismissKeyboardAction();
          settle();
        }
        // The button takes the tap: the screen goes (nothing to send without a voucher).
        EXPECT_TRUE(ui::Interaction::tap(screen->primaryButton()));
        settle();
        navigation_->popToRootViewController(false);
        settle();
      }
    }

  // A short outcome keeps the screen as it was: large title, the image, the fields above the button.
  ui::Application::shared().setScreenSize(screenSize_);
  ui::Application::shared().rotate(ui::InterfaceOrientation::Portrait, 0);
  auto screen = std::make_shared<KVValidatedBillUpdateViewController>();
  navigation_->pushViewController(screen, false);
  settle();
  screen->statusTitleLabel()->setText(KVLocalizedString("redemption_redeemed_kolvane_title"));
  screen->statusSubtitleLabel()->setText("Pastry box for four");
  screen->view()->setNeedsLayout();
  ui::Interaction::layout();
  EXPECT_DOUBLE_EQ(screen->statusTitleLabel()->font().pointSize(), 30);
  EXPECT_FALSE(screen->statusImageView()->isHidden());
  EXPECT_DOUBLE_EQ(screen->billView()->frame().maxY() + 16, screen->primaryButton()->frame().minY());
}

INSTANTIATE_TEST_SUITE_P(Idioms, ClassicResultLayoutTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad),
                         classicIdiomLabel);

}  // namespace
