#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Classic/KVBillAddView.h"
#include "Source/redemption/Classic/KVMultiRedemptionTableViewCell.h"
#include "Source/redemption/Classic/KVMultiRedemptionViewController.h"
#include "Source/redemption/Classic/KVTextRedemptionViewController.h"
#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"
#include "Source/redemption/Classic/KVValidatedValidViewController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "tests/Source/redemption/classic/ClassicRedemptionTestSupport.h"
#include "tests/support/PressAgain.h"

// Return held on a result screen's button, as a merchant at the counter holds it: the key's
// first press sends the action once; the repeats the system sends while the key is down, and
// presses sent one after another (as a tool sends them), do nothing more while the request is on
// its way and after its answer, until the next screen has replaced the button.

namespace {

using feature_testing::tabOnto;

// The way the key comes again: the system's auto-repeat of a held key, or whole presses; each
// on a voucher of its own.
struct HeldKeyIdiom {
  const char* name;
  unsigned modifiers;
  const char* code;
};
constexpr HeldKeyIdiom kHeldKeyIdioms[] = {{"auto-repeat", ui::KeyModifier::Repeat, "BDB-1001-REDM"},
                                           {"separate presses", ui::KeyModifier::None, "BDB-1002-REDM"}};

class ClassicHeldReturnTest : public ClassicRedemptionTest {
 protected:
  std::shared_ptr<KVTextRedemptionViewController> openHeldCodeScreen() { return openCodeEntry(); }
  // Return goes on coming, 33 ms apart, for `count` more times.
  static void holdReturn(int count, unsigned modifiers) {
    for (int i = 0; i < count; ++i) {
      foundation::RunLoop::main().advance(0.033);
      foundation::RunLoop::main().drain();
      ui::Interaction::pressKey(ui::Key::Return, modifiers);
    }
  }
  static std::size_t redemptionPosts() { return redemptionRequests("POST"); }
  // Lets a second request sent by now reach the stand-in and be answered.
  void letLateRequestsIn() {
    settle();
    finishRequestsInFlight();
    settle();
  }
  // Return held on after its first press: while the request is on its way (until `answered`),
  // and on when its answer has come, while the next screen slides in. Whether the answer came.
  bool holdReturnThroughTheAnswer(unsigned modifiers, const std::function<bool()>& answered) {
    holdReturn(6, modifiers);
    const bool came = waitFor(answered);
    holdReturn(9, modifiers);
    settle();
    holdReturn(3, modifiers);
    letLateRequestsIn();
    return came;
  }
  // The press after a refusal, once its alert is gone: a tap, or Return on the focused button
  // (held a moment).
  void pressAgainAfterRefusal(const std::shared_ptr<ui::View>& button, bool tap) {
    if (tap) {
      ASSERT_TRUE(ui::Interaction::tap(button));
      return;
    }
    ASSERT_TRUE(tabOnto(button));
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    holdReturn(3, ui::KeyModifier::None);
  }
  // The merchant's own redemption shown, and left with Done and no bill: back to the cards.
  void leaveTheRedeemedCard() {
    auto redeemed = topAs<KVValidatedBillUpdateViewController>();
    ASSERT_TRUE(redeemed);
    EXPECT_FALSE(redeemed->alreadyRedeemed());
    ASSERT_TRUE(ui::Interaction::tap(redeemed->primaryButton()));
    settle();
  }
  // The code checked from the code screen and "Redeem now" pressed with Return, held.
  std::shared_ptr<KVValidatedBillUpdateViewController> redeemHoldingReturn(const std::string& code, unsigned modifiers) {
    navigation_->popToRootViewController(false);
    settle();
    auto text = openHeldCodeScreen();
    EXPECT_TRUE(text);
    if (!text) return nullptr;
    EXPECT_TRUE(ui::Interaction::typeKeys(code));
    EXPECT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
    auto valid = topAs<KVValidatedValidViewController>();
    EXPECT_TRUE(valid);
    if (!valid || !tabOnto(valid->primaryButton())) return nullptr;
    EXPECT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    EXPECT_TRUE(holdReturnThroughTheAnswer(modifiers, [&] { return valid->voucher() && valid->voucher()->isRedeemed(); }));
    return topAs<KVValidatedBillUpdateViewController>();
  }
};

TEST_P(ClassicHeldReturnTest, ReturnHeldOnRedeemNowRedeemsOnce) {
  logInOwner();
  for (const auto& idiom : kHeldKeyIdioms) {
    SCOPED_TRACE(idiom.name);
    const std::size_t before = redemptionPosts();
    auto redeemed = redeemHoldingReturn(idiom.code, idiom.modifiers);
    EXPECT_EQ(redemptionPosts() - before, 1u);
    ASSERT_TRUE(redeemed) << "the redeemed screen";
    EXPECT_FALSE(redeemed->alreadyRedeemed()) << "not told the voucher was already redeemed";
  }
}

// The bill and tip typed after the redemption, and Return held on the tip (it presses "Done"):
// one edit goes out.
TEST_P(ClassicHeldReturnTest, ReturnHeldOnTheTipSendsTheBillOnce) {
  struct Case {
    HeldKeyIdiom idiom;
    const char* code;
  };
  const Case cases[] = {{kHeldKeyIdioms[0], "BDB-1003-REDM"}, {kHeldKeyIdioms[1], "BDB-1004-REDM"}};
  logInOwner();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.idiom.name);
    auto redeemed = redeemHoldingReturn(c.code, ui::KeyModifier::None);
    ASSERT_TRUE(redeemed);
    auto bill = redeemed->billView();
    ASSERT_TRUE(tabOnto(bill->totalBillView())) << "Tab reaches the bill";
    ASSERT_TRUE(ui::Interaction::typeKeys("4250"));
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
    ASSERT_TRUE(ui::Interaction::typeKeys("500"));
    const std::size_t before = redemptionRequests("PUT");
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    ASSERT_TRUE(holdReturnThroughTheAnswer(
        c.idiom.modifiers, [&] { return redemptionRequests("PUT") > before && !KXProgressHUD::isVisible(); }));
    EXPECT_EQ(redemptionRequests("PUT") - before, 1u);
    EXPECT_EQ(top(), container_) << "the bill's success came and went, back at the counter";
  }
}

// A redemption that failed lets the merchant try again: the alert's button, then Return on
// "Redeem now" once more sends the second, meant redemption, and only that one.
TEST_P(ClassicHeldReturnTest, AFailedRedemptionTakesTheNextPress) {
  logInOwner();
  navigation_->popToRootViewController(false);
  settle();
  auto text = openHeldCodeScreen();
  ASSERT_TRUE(text);
  ASSERT_TRUE(ui::Interaction::typeKeys("BDB-1005-REDM"));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
  auto valid = topAs<KVValidatedValidViewController>();
  ASSERT_TRUE(valid);
  sandbox().script("POST", "v2/merchant_vouchers/vouchers/5a1f0c3e-0005-4b6e-8c1a-000001000105/redemption",
                   sandbox::Fault::withStatus(503), -1);
  ASSERT_TRUE(tabOnto(valid->primaryButton()));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  holdReturn(6, ui::KeyModifier::None);
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_EQ(redemptionPosts(), 1u);
  sandbox().clearFaults();
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return)) << "the alert's button";
  settle();
  ASSERT_EQ(ui::Interaction::visibleAlert(), nullptr);
  ASSERT_TRUE(tabOnto(valid->primaryButton()));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  // This one held too, through its answer.
  holdReturn(6, ui::KeyModifier::None);
  ASSERT_TRUE(waitFor([&] { return valid->voucher() && valid->voucher()->isRedeemed(); }));
  holdReturn(12, ui::KeyModifier::None);
  letLateRequestsIn();
  EXPECT_EQ(redemptionPosts(), 2u);
  EXPECT_TRUE(topAs<KVValidatedBillUpdateViewController>());
}

// One of a customer's vouchers redeemed from its card with Return held: once each, and the
// next card's redemption, once back on the list, is a press of its own.
TEST_P(ClassicHeldReturnTest, ReturnHeldOnACustomersCardRedeemsThatVoucherOnce) {
  logInOwner();
  auto multi = openCustomerCards("brooks");
  ASSERT_TRUE(multi);
  for (const auto& idiom : kHeldKeyIdioms) {
    SCOPED_TRACE(idiom.name);
    ASSERT_EQ(top(), multi);
    auto card = firstRedeemableCard(multi);
    ASSERT_TRUE(card) << "a redeemable voucher left";
    ASSERT_TRUE(tabOnto(card->actionButton()));
    const std::size_t before = redemptionPosts();
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    ASSERT_TRUE(holdReturnThroughTheAnswer(
        idiom.modifiers, [&] { return redemptionPosts() > before && !KXProgressHUD::isVisible(); }));
    EXPECT_EQ(redemptionPosts() - before, 1u);
    ASSERT_NO_FATAL_FAILURE(leaveTheRedeemedCard());
  }
}

// A customer's card whose redemption was refused takes the next press once the alert is gone:
// a tap, or Return on the focused button, sends that voucher's redemption once more, and only once.
TEST_P(ClassicHeldReturnTest, ARefusedCardTakesTheNextPress) {
  struct Case {
    const char* name;
    bool tap;
  };
  const Case cases[] = {{"tapped again", true}, {"Return again", false}};
  logInOwner();
  auto multi = openCustomerCards("brooks");
  ASSERT_TRUE(multi);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(top(), multi);
    auto card = firstRedeemableCard(multi);
    ASSERT_TRUE(card) << "a redeemable voucher left";
    ASSERT_TRUE(card->voucher());
    const std::string path =
        "v2/merchant_vouchers/vouchers/" + card->voucher()->identifier().value_or("") + "/redemption";
    sandbox().script("POST", path, sandbox::Fault::withStatus(422, R"({"error":"not now"})"));
    const std::size_t before = redemptionPosts();
    ASSERT_TRUE(ui::Interaction::tap(card->actionButton()));
    answer([&] { return ui::Interaction::visibleAlert() != nullptr && !KXProgressHUD::isVisible(); });
    EXPECT_EQ(redemptionPosts() - before, 1u);
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
    settle();
    ASSERT_EQ(top(), multi);
    ASSERT_NO_FATAL_FAILURE(pressAgainAfterRefusal(card->actionButton(), c.tap));
    ASSERT_TRUE(waitFor([&] { return redemptionPosts() - before == 2u && !KXProgressHUD::isVisible(); }))
        << "the press after the refusal sends the redemption again";
    letLateRequestsIn();
    EXPECT_EQ(redemptionPosts() - before, 2u);
    ASSERT_NO_FATAL_FAILURE(leaveTheRedeemedCard());
  }
}

// The bill's "Done" whose edit was refused takes the next press once the alert is gone: the
// typed bill goes out once more, and only once.
TEST_P(ClassicHeldReturnTest, ARefusedBillTakesTheNextPressOfDone) {
  struct Case {
    const char* code;
    bool tap;
  };
  const Case cases[] = {{"BDB-1003-REDM", true}, {"BDB-1004-REDM", false}};
  logInOwner();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto redeemed = redeemHoldingReturn(c.code, ui::KeyModifier::None);
    ASSERT_TRUE(redeemed);
    auto bill = redeemed->billView();
    ASSERT_TRUE(tabOnto(bill->totalBillView()));
    ASSERT_TRUE(ui::Interaction::typeKeys("4250"));
    ASSERT_TRUE(redeemed->voucher());
    const std::string path =
        "v2/merchant_vouchers/vouchers/" + redeemed->voucher()->identifier().value_or("") + "/redemption";
    sandbox().script("PUT", path, sandbox::Fault::withStatus(422, R"({"error":"not now"})"));
    const std::size_t before = redemptionRequests("PUT");
    ASSERT_TRUE(ui::Interaction::tap(redeemed->primaryButton()));
    answer([&] { return ui::Interaction::visibleAlert() != nullptr && !KXProgressHUD::isVisible(); });
    EXPECT_EQ(redemptionRequests("PUT") - before, 1u);
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
    settle();
    ASSERT_EQ(top(), redeemed);
    EXPECT_EQ(bill->totalBillAmountLabel()->text(), "$42.50") << "the typed bill stays";
    ASSERT_NO_FATAL_FAILURE(pressAgainAfterRefusal(redeemed->primaryButton(), c.tap));
    ASSERT_TRUE(waitFor([&] { return redemptionRequests("PUT") - before == 2u && !KXProgressHUD::isVisible(); }))
        << "the press after the refusal sends the bill again";
    letLateRequestsIn();
    EXPECT_EQ(redemptionRequests("PUT") - before, 2u);
    EXPECT_NE(sandbox().requests("PUT", path).back().body.find("4250"), std::string::npos);
    settle(2.5);
    EXPECT_EQ(top(), container_) << "the bill's success came and went, back at the counter";
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, ClassicHeldReturnTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), classicIdiomLabel);

}  // namespace
