#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Classic/KVBillAddView.h"
#include "Source/redemption/Classic/KVCameraRedemptionViewController.h"
#include "Source/redemption/Classic/KVFlashModalViewController.h"
#include "Source/redemption/Classic/KVTextRedemptionViewController.h"
#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"
#include "Source/redemption/Classic/KVValidatedInvalidViewController.h"
#include "Source/redemption/Classic/KVValidatedValidViewController.h"
#include "Source/redemption/Classic/KVVoucherViewController.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "tests/Source/redemption/classic/ClassicRedemptionTestSupport.h"
#include "tests/support/Contrast.h"

namespace {

using Camera = services::CameraAuthorizationStatus;

constexpr const char* kContainerLookUp = "v2/merchant_vouchers";
constexpr const char* kContainerVerify = "v2/DE/merchants/20001/verifications_multi";

std::string containerRedemptionPath(const std::string& uuid) { return "v2/merchant_vouchers/vouchers/" + uuid + "/redemption"; }

class ClassicContainerTest : public ClassicRedemptionTest {
 protected:
  // The code screen, opened in code mode.
  std::shared_ptr<KVTextRedemptionViewController> openCodeScreen() {
    setMode(KVRedemptionContainerViewController::kCodeMode);
    openRedemption();
    auto text = container_ ? container_->childIfTextRedemption() : nullptr;
    EXPECT_TRUE(text);
    return text;
  }
  // Types the code into the focused field and presses the button.
  void enter(const std::shared_ptr<KVTextRedemptionViewController>& text, const std::string& code,
             const std::shared_ptr<ui::Button>& button) {
    ASSERT_TRUE(text->securityCodeTextField()->isFirstResponder());
    ASSERT_TRUE(ui::Interaction::type(code));
    ASSERT_TRUE(ui::Interaction::tap(button));
  }
  // The Lindenhof merchant's code screen with `code` quick-redeemed: the validated screen.
  std::shared_ptr<KVValidatedValidViewController> quickRedeemAsLindenhof(const std::string& code) {
    logInLindenhof();
    auto text = openCodeScreen();
    if (!text) return nullptr;
    enter(text, code, text->quickRedeemButton());
    if (HasFatalFailure()) return nullptr;
    answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
    return topAs<KVValidatedValidViewController>();
  }
};

TEST_P(ClassicContainerTest, QuickRedeemRedeemsAtOnceAndDoneWithoutAmountsReturnsWithoutARequest) {
  logInOwner();
  int started = 0;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, MTRedemptionFlowStrated, [&started](const foundation::Notification&) { ++started; });
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(container_->title(), KVLocalizedString("redemption_navigation_code"));
  EXPECT_EQ(container_->modeButton()->accessibilityLabel(), "redemption_mode_swap");
  EXPECT_EQ(text->quickRedeemButton()->titleForState(0).value_or(""), KVLocalizedString("redemption_redeem"));
  EXPECT_EQ(text->validateButton()->titleForState(0).value_or(""), KVLocalizedString("redemption_verify"));
  snapshot("code");

  const std::size_t before = clientRequestCount();
  enter(text, "BDB-1001-REDM", text->quickRedeemButton());
  answerRequests(before + 2);
  EXPECT_EQ(requestsTo(kContainerLookUp).size(), 1u);
  EXPECT_EQ(requestsTo(containerRedemptionPath("5a1f0c3e-0001-4b6e-8c1a-000001000101")).size(), 1u);
  EXPECT_EQ(labels("VALIDATE_RESULT"), std::vector<std::string>{"VALID"});
  EXPECT_EQ(labels("REDEEM_CLICK"), std::vector<std::string>{"QUICK_REDEEM"});
  EXPECT_FALSE(container_->quickRedeem());
  // Straight to the bill update: the valid screen never came.
  auto update = topAs<KVValidatedBillUpdateViewController>();
  ASSERT_TRUE(update);
  EXPECT_EQ(navigation_->viewControllers().size(), 3u);
  EXPECT_FALSE(update->alreadyRedeemed());
  EXPECT_EQ(update->statusTitleLabel()->text(), KVLocalizedString("redemption_redeemed_kolvane_title"));
  EXPECT_EQ(update->primaryButton()->titleForState(0).value_or(""), KVLocalizedString("redemption_done"));
  snapshot("bill-update");

  // Done with both amounts 0: back to the code screen, nothing sent.
  const std::size_t after = clientRequestCount();
  ASSERT_TRUE(ui::Interaction::tap(update->primaryButton()));
  settle();
  EXPECT_EQ(clientRequestCount(), after);
  EXPECT_EQ(top(), container_);
  EXPECT_TRUE(labels("APPEND_BILL_DATA_CLICK").empty());
  EXPECT_TRUE(text->securityCodeTextField()->isFirstResponder());
  EXPECT_EQ(text->securityCodeTextField()->text(), "");
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_P(ClassicContainerTest, ValidateRoutesToTheValidOrInvalidScreen) {
  struct Case {
    const char* code;
    bool valid;
    const char* titleKey;  // of the status title
    const char* label;     // VALIDATE_RESULT, "" for none
  };
  const Case cases[] = {
      {"BDB-1003-REDM", true, "redemption_valid_kolvane", "VALID"},
      // An expired voucher that keeps its value is valid, even after the quick button.
      {"BDB-3002-KEEP", true, "redemption_vireca_kolvane_title", "VALID"},
      {"BDB-2001-USED", false, "redemption_used_kolvane_title", "USED"},
      {"BDB-3001-EXPD", false, "redemption_expired_kolvane_title", "EXPIRED"},
  };
  logInOwner();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ga_->events.clear();
    const std::size_t before = clientRequestCount();
    // The expired voucher with its value goes through the quick button: it is still not redeemed at once.
    const bool quick = std::string(c.code) == "BDB-3002-KEEP";
    enter(text, c.code, quick ? text->quickRedeemButton() : text->validateButton());
    answerRequests(before + 1);
    EXPECT_EQ(clientRequestCount(), before + 1) << "validation only";
    EXPECT_EQ(labels("VALIDATE_RESULT"), *c.label ? std::vector<std::string>{c.label} : std::vector<std::string>{});
    EXPECT_TRUE(labels("REDEEM_CLICK").empty());
    std::shared_ptr<KVValidatedViewController> screen;
    if (c.valid) {
      screen = topAs<KVValidatedValidViewController>();
    } else {
      screen = topAs<KVValidatedInvalidViewController>();
    }
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->statusTitleLabel()->text(), KVLocalizedString(c.titleKey));
    if (std::string(c.code) == "BDB-2001-USED") {
      EXPECT_EQ(screen->statusSubtitleLabel()->text().rfind(KVLocalizedString("redemption_used_kolvane_message") + " ", 0), 0u);
      snapshot("invalid-used");
    }
    if (std::string(c.code) == "BDB-1003-REDM") {
      // A US voucher takes no bill before redemption.
      EXPECT_TRUE(std::static_pointer_cast<KVValidatedValidViewController>(screen)->billView()->isHidden());
      snapshot("valid");
    }
    ASSERT_TRUE(ui::Interaction::tapBarButtonItem(screen->navigationItem()->leftBarButtonItem()));
    settle();
    EXPECT_EQ(top(), container_);
    if (c.valid) {
      EXPECT_EQ(labels("REDEEM_CANCEL").size(), 1u);
    }
  }
  // A refunded voucher is no result to show: the validation fails with the voucher's error.
  ga_->events.clear();
  enter(text, "BDB-4001-RFND", text->validateButton());
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_EQ(labels("VALIDATE_RESULT"), std::vector<std::string>{"VOUCHER_ERROR"});
  EXPECT_EQ(top(), container_);
}

// A pending payment is named a payment problem; a refunded voucher's alert names the refund and
// that it cannot be redeemed, as the redeem module does, never a text naming a domain and a code.
TEST_P(ClassicContainerTest, APaymentProblemAndARefundReadAsWhatTheyAre) {
  logInOwner();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  const std::size_t before = clientRequestCount();
  enter(text, "BDB-5001-PEND", text->validateButton());
  answerRequests(before + 1);
  auto invalid = topAs<KVValidatedInvalidViewController>();
  ASSERT_TRUE(invalid);
  EXPECT_EQ(invalid->statusTitleLabel()->text(), "Payment problem");
  snapshot("invalid-payment-problem");
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(invalid->navigationItem()->leftBarButtonItem()));
  settle();
  ASSERT_EQ(top(), container_);

  enter(text, "BDB-4001-RFND", text->validateButton());
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  const std::string message = alert->message().value_or("");
  EXPECT_EQ(message, "This voucher was refunded to the customer and cannot be redeemed.");
  EXPECT_EQ(message.find("error 0"), std::string::npos) << message;
  snapshot("refunded-alert");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  settle(2);
  EXPECT_NE(ui::Interaction::visibleAlert(), alert) << "the alert goes with its button";
  EXPECT_EQ(top(), container_);
}

// The small print under the field and the line under a result's title read clearly on what
// they are drawn on (at least 4.5:1).
TEST_P(ClassicContainerTest, TheHintAndTheResultsSublineAreReadable) {
  logInOwner();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  auto hint = text->enterCodeLabel();
  ASSERT_EQ(hint->text(), KVLocalizedString("redemption_enter_barcode_long"));
  EXPECT_GE(test_support::contrastRatio(hint->textColor(), test_support::colourBehind(hint)), 4.5);

  const std::size_t before = clientRequestCount();
  enter(text, "BDB-2001-USED", text->validateButton());
  answerRequests(before + 1);
  auto used = topAs<KVValidatedInvalidViewController>();
  ASSERT_TRUE(used);
  auto subline = used->statusSubtitleLabel();
  ASSERT_EQ(subline->text().rfind(KVLocalizedString("redemption_used_kolvane_message") + " ", 0), 0u);
  EXPECT_GE(test_support::contrastRatio(subline->textColor(), test_support::colourBehind(subline)), 4.5);
}

TEST_P(ClassicContainerTest, KeyboardSettingByPlatformAndTheSwapButton) {
  logInOwner();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  // Unset on the US platform: the number pad, the swap button selected.
  EXPECT_EQ(text->securityCodeTextField()->keyboardType(), ui::KeyboardType::NumberPad);
  EXPECT_TRUE(text->swapKeyboardButton()->isSelected());
  ASSERT_TRUE(ui::Interaction::tap(text->swapKeyboardButton()));
  EXPECT_EQ(text->securityCodeTextField()->keyboardType(), ui::KeyboardType::Default);
  EXPECT_FALSE(text->swapKeyboardButton()->isSelected());
  EXPECT_EQ(KVConfigurationManager::sharedMananger().redemptionKeyboard(), 1);
  EXPECT_TRUE(text->securityCodeTextField()->isFirstResponder());
  ASSERT_TRUE(ui::Interaction::tap(text->swapKeyboardButton()));
  EXPECT_EQ(KVConfigurationManager::sharedMananger().redemptionKeyboard(), 2);
  EXPECT_EQ(text->securityCodeTextField()->keyboardType(), ui::KeyboardType::NumberPad);

  // Unset elsewhere: the full keyboard, and no voucher picture.
  navigation_->popToRootViewController(false);
  container_.reset();
  settle();
  KVBasicStore::setNilNumber(foundation::Json(), kLastRedemptionKeyboard);
  logInLindenhof();
  text = openCodeScreen();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->securityCodeTextField()->keyboardType(), ui::KeyboardType::Default);
  EXPECT_FALSE(text->swapKeyboardButton()->isSelected());
  EXPECT_EQ(text->simulatedVoucherImageView()->superview(), nullptr);
  EXPECT_EQ(text->enterCodeLabel()->text(), KVLocalizedString("redemption_enter_security_long"));
}

// The swap button pressed by keys changes the keyboard and keeps the keys: Tab goes on from it,
// not back into the code field.
TEST_P(ClassicContainerTest, TheSwapButtonPressedByKeysKeepsTheFocus) {
  logInOwner();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  auto& keys = ui::Application::shared().keyFocus();
  for (int i = 0; i < 8 && ui::Interaction::focusedView() != text->swapKeyboardButton(); ++i) {
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
    settle();
  }
  ASSERT_EQ(ui::Interaction::focusedView(), text->swapKeyboardButton());
  const auto type = text->securityCodeTextField()->keyboardType();
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  settle();
  EXPECT_NE(text->securityCodeTextField()->keyboardType(), type);
  EXPECT_EQ(ui::Interaction::focusedView(), text->swapKeyboardButton()) << "the keys stay on the button";
  EXPECT_TRUE(keys.showsRing(*text->swapKeyboardButton()));
  EXPECT_FALSE(text->securityCodeTextField()->isFirstResponder());
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  settle();
  EXPECT_NE(ui::Interaction::focusedView(), text->securityCodeTextField()) << "Tab goes on from the button";
  EXPECT_NE(ui::Interaction::focusedView(), text->swapKeyboardButton());
}

TEST_P(ClassicContainerTest, VoucherDetailFromTheResultScreen) {
  logInOwner();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  const std::size_t before = clientRequestCount();
  enter(text, "BDB-3002-KEEP", text->validateButton());
  answerRequests(before + 1);
  auto valid = topAs<KVValidatedValidViewController>();
  ASSERT_TRUE(valid);
  ASSERT_TRUE(valid->navigationItem()->rightBarButtonItem()) << "the option has a title";
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(valid->navigationItem()->rightBarButtonItem()));
  settle();
  EXPECT_EQ(labels("SHOW_VOUCHER_CLICK"), std::vector<std::string>{"(none)"});
  auto detail = topAs<KVVoucherViewController>();
  ASSERT_TRUE(detail);
  auto voucher = detail->voucher();
  ASSERT_TRUE(voucher);
  EXPECT_EQ(detail->securityCodeLabel()->text(), "BDB-3002-KEEP");
  // Expired with its paid value kept: orange expired status, the value not struck through.
  EXPECT_EQ(detail->statusLabel()->text(), KVLocalizedString("voucher_voucher_voucher_expired_short"));
  EXPECT_EQ(detail->statusLabel()->textColor(), UIColorMerchant::MTOrangeColor());
  EXPECT_FALSE(detail->valueLabel()->attributedText());
  EXPECT_EQ(detail->expirationTitleLabel()->text(), KVLocalizedString("voucher_voucher_expires"));
  auto option = voucher->option();
  auto deal = option ? option->deal() : nullptr;
  const bool finePrint = (option && option->finePrint() && !option->finePrint()->empty()) ||
                         (deal && deal->finePrint() && !deal->finePrint()->empty());
  EXPECT_EQ(!detail->finePrintLabel()->isHidden(), finePrint);
  EXPECT_EQ(!detail->finePrintTitleLabel()->isHidden(), finePrint);
  if (finePrint) {
    EXPECT_EQ(detail->finePrintLabel()->text().find('<'), std::string::npos) << "read as HTML, no tags left";
  }
  snapshot("voucher-detail");
}

TEST_P(ClassicContainerTest, ValidScreenRedemptionAndTheAlreadyRedeemedBillUpdate) {
  logInOwner();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  const std::string uuid = "5a1f0c3e-0003-4b6e-8c1a-000001000103";
  std::size_t before = clientRequestCount();
  enter(text, "BDB-1003-REDM", text->validateButton());
  answerRequests(before + 1);
  auto valid = topAs<KVValidatedValidViewController>();
  ASSERT_TRUE(valid);
  // Someone redeemed it on the web in the meantime.
  sandbox().data().update([&](foundation::Json& data) {
    for (auto& voucher : data["vouchers"]) {
      if (voucher.value("uuid", "") != uuid) continue;
      voucher["redemption"] = {{"status", "redeemed"}, {"redeemedAt", "now-10m"}, {"sourceType", "merchant-web"}};
    }
  });
  before = clientRequestCount();
  ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
  answerRequests(before + 1);
  EXPECT_EQ(labels("REDEEM_CLICK"), std::vector<std::string>{"BILL_NOT_POSSIBLE"});
  auto update = topAs<KVValidatedBillUpdateViewController>();
  ASSERT_TRUE(update);
  EXPECT_TRUE(update->alreadyRedeemed());
  EXPECT_EQ(labels("SHOW_409_WARNING"), std::vector<std::string>{"(none)"});
  EXPECT_EQ(update->statusTitleLabel()->text(), update->kv_alreadyRedeemedMessage());
  EXPECT_NE(update->statusTitleLabel()->text().find(KVLocalizedString("redemption_by_merchant_web")), std::string::npos)
      << update->statusTitleLabel()->text();
  snapshot("bill-update-409");

  // Bill 12.34 and tip 2.00, typed on the screen's keyboard, go out as an edit of the redemption.
  ASSERT_TRUE(ui::Interaction::tap(update->billView()->totalBillView()));
  ASSERT_TRUE(update->isFirstResponder());
  ASSERT_TRUE(ui::Interaction::type("1234"));
  ASSERT_TRUE(ui::Interaction::tap(update->billView()->tipBillView()));
  ASSERT_TRUE(ui::Interaction::type("200"));
  settle();
  EXPECT_EQ(update->billView()->totalBillAmountLabel()->text(), "$12.34");
  EXPECT_EQ(update->billView()->tipBillAmountLabel()->text(), "$2.00");
  snapshot("bill-update-amounts");
  ASSERT_TRUE(ui::Interaction::tap(update->primaryButton()));
  answer([&] { return topAs<KVFlashModalViewController>() != nullptr || ui::Interaction::visibleAlert() != nullptr; });
  const auto edits = requestsTo(containerRedemptionPath(uuid));
  ASSERT_FALSE(edits.empty());
  EXPECT_EQ(edits.back().method, "PUT");
  EXPECT_NE(edits.back().body.find("1234"), std::string::npos) << edits.back().body;
  EXPECT_EQ(labels("APPEND_BILL_DATA_CLICK"), std::vector<std::string>{"(none)"});
  auto flash = topAs<KVFlashModalViewController>();
  ASSERT_TRUE(flash) << (ui::Interaction::visibleAlert() ? ui::Interaction::visibleAlert()->title() + " / " + ui::Interaction::visibleAlert()->message().value_or("") : "");
  EXPECT_EQ(flash->messageLabel()->text(), KVLocalizedString("redemption_bill_update"));
  snapshot("success-bill-update");
  // Back by itself after 2.0 s (1.0 s went by as the answer settled), without an event.
  settle(0.9);
  EXPECT_EQ(top(), flash);
  settle(0.2);
  EXPECT_EQ(top(), container_);
  EXPECT_TRUE(labels("SUCCESS_KITTY_CLICK", "GENERAL").empty());
}

TEST_P(ClassicContainerTest, DuplicateCodesAskForTheCustomerCodeThenTheDeal) {
  logInLindenhof();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->quickRedeemButton()->titleForState(0).value_or(""), KVLocalizedString("redemption_search_voucher"));
  EXPECT_EQ(text->validateButton()->superview(), nullptr) << "one button elsewhere than on the US platform";
  enter(text, "LHDUP002", text->quickRedeemButton());
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message().value_or(""), KVLocalizedString("redemption_redemption_enter_customer_code"));
  EXPECT_EQ(container_->tempMainCode(), "LHDUP002");
  snapshot("duplicate-prompt");
  ASSERT_FALSE(alert->textFields().empty());
  alert->textFields().front()->setText("3333");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  answer([&] {
    auto next = ui::Interaction::visibleAlert();
    return next && next->message().value_or("") == KVLocalizedString("redemption_redemption_enter_deal_id");
  });
  alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  alert->textFields().front()->setText("70415");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
  EXPECT_EQ(labels("VALIDATE_RESULT"), (std::vector<std::string>{"DUPLICATED_CODE", "DUPLICATED_CUST_CODE", "VALID"}));
  const auto verifications = requestsTo(kContainerVerify);
  ASSERT_EQ(verifications.size(), 3u);
  EXPECT_EQ(foundation::Json::parse(verifications[0].body)[0], (foundation::Json{{"securityCode", "LHDUP002"}}));
  EXPECT_EQ(foundation::Json::parse(verifications[1].body)[0].value("customerCode", ""), "3333");
  const auto third = foundation::Json::parse(verifications[2].body)[0];
  EXPECT_EQ(third.value("securityCode", ""), "LHDUP002");
  EXPECT_EQ(third.value("customerCode", ""), "3333");
  EXPECT_FALSE(third.value("dealId", foundation::Json()).is_null()) << third.dump();
  EXPECT_FALSE(container_->tempMainCode()) << "cleared once validated";
  // An EMEA voucher takes its bill before redemption.
  auto valid = topAs<KVValidatedValidViewController>();
  EXPECT_FALSE(valid->billView()->isHidden());
  snapshot("valid-emea");
}

// A voucher verified as valid is redeemed with the codes that found it: the security code alone,
// with the customer code a duplicate asked for, and with the deal as well when that was asked for
// too (two vouchers share the code and the customer code). One redemption each, then the success.
TEST_P(ClassicContainerTest, EachLindenhofCodeRedeemsWithTheCodesThatVerifiedIt) {
  struct Case {
    const char* code;
    const char* customerCode;  // asked for, "" when not
    const char* dealId;        // asked for, "" when not
  };
  const Case cases[] = {{"LH3M8X2R", "", ""}, {"LHDUP001", "2222", ""}, {"LHDUP002", "3333", "70415"}};
  constexpr const char* kRedeemMulti = "v2/DE/merchants/20001/redemptions_multi";
  logInLindenhof();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    sandbox().clearRequests();
    enter(text, c.code, text->quickRedeemButton());
    for (const auto& step : {std::pair{c.customerCode, "redemption_redemption_enter_customer_code"},
                             std::pair{c.dealId, "redemption_redemption_enter_deal_id"}}) {
      const auto typed = step.first;
      const auto prompt = step.second;
      if (std::string(typed).empty()) continue;
      answer([&] {
        auto alert = ui::Interaction::visibleAlert();
        return alert && alert->message().value_or("") == KVLocalizedString(prompt);
      });
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      ASSERT_FALSE(alert->textFields().empty());
      alert->textFields().front()->setText(typed);
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
    }
    answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
    auto valid = topAs<KVValidatedValidViewController>();
    ASSERT_TRUE(valid);
    ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
    answer([&] { return topAs<KVFlashModalViewController>() != nullptr || ui::Interaction::visibleAlert() != nullptr; });
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_FALSE(alert) << alert->message().value_or("");
    auto flash = topAs<KVFlashModalViewController>();
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->messageLabel()->text(), KVLocalizedString("success_success_redeemed"));
    if (std::string(c.dealId) != "") snapshot("redeemed-by-deal");
    const auto posts = requestsTo(kRedeemMulti);
    ASSERT_EQ(posts.size(), 1u);
    const auto entry = foundation::Json::parse(posts[0].body)[0];
    EXPECT_EQ(entry.value("securityCode", ""), c.code);
    EXPECT_EQ(entry.value("customerCode", ""), c.customerCode) << entry.dump();
    EXPECT_EQ(entry.value("dealId", ""), c.dealId) << entry.dump();
    // The success goes back to the code by itself.
    settle(2.5);
    ASSERT_EQ(top(), container_);
  }
}

// The prompts for a duplicate code take the typing in their field as they show, and Return there
// presses their bold OK: answered with the keys alone (typed as on the desktop keyboard, and as
// a run's typing step types), one validation each, the codes typed in the request.
TEST_P(ClassicContainerTest, DuplicatePromptsTakeTheTypingAndReturnPressesTheirOK) {
  logInLindenhof();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  enter(text, "LHDUP002", text->quickRedeemButton());
  struct Prompt {
    const char* message;
    const char* typed;
    bool asKeys;  // the desktop keyboard's keys, else the keyboard model a run's step types on
  };
  const Prompt prompts[] = {{"redemption_redemption_enter_customer_code", "3333", true},
                            {"redemption_redemption_enter_deal_id", "70415", false}};
  for (const auto& prompt : prompts) {
    SCOPED_TRACE(prompt.message);
    answer([&] {
      auto alert = ui::Interaction::visibleAlert();
      return alert && alert->message().value_or("") == KVLocalizedString(prompt.message);
    });
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_TRUE(alert->textFields().front()->isFirstResponder()) << "the field has the typing as the alert shows";
    const auto& keyboard = ui::Application::shared().keyboard();
    const auto ok = alert->buttonForAction(alert->defaultAction());
    ASSERT_TRUE(ok);
    ASSERT_TRUE(keyboard.isVisible());
    EXPECT_LE(ok->convertRectTo(ok->bounds(), nullptr).maxY(), keyboard.frame().minY()) << "OK shows above the keyboard";
    ASSERT_TRUE(prompt.asKeys ? ui::Interaction::typeKeys(prompt.typed) : ui::Interaction::type(prompt.typed));
    EXPECT_EQ(alert->textFields().front()->text(), prompt.typed);
    EXPECT_EQ(text->securityCodeTextField()->text(), "LHDUP002") << "nothing typed into the screen under the alert";
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    EXPECT_NE(ui::Interaction::visibleAlert(), alert) << "Return pressed the bold OK";
  }
  answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
  const auto verifications = requestsTo(kContainerVerify);
  ASSERT_EQ(verifications.size(), 3u);
  EXPECT_EQ(foundation::Json::parse(verifications[1].body)[0].value("customerCode", ""), "3333");
  const auto third = foundation::Json::parse(verifications[2].body)[0];
  EXPECT_EQ(third.value("customerCode", ""), "3333");
  EXPECT_EQ(third.value("dealId", ""), "70415") << third.dump();
}

// An amount typed in the bill's boxes and not sent is typed text: the idiom key keeps the idiom
// and says why, and Escape stays on the screen with it.
TEST_P(ClassicContainerTest, AnAmountTypedInTheBillBoxesKeepsTheIdiom) {
  auto valid = quickRedeemAsLindenhof("LH3M8X2R");
  ASSERT_TRUE(valid);
  ASSERT_FALSE(valid->billView()->isHidden());
  auto& app = ui::Application::shared();
  std::string refused;
  for (const bool tip : {false, true}) {
    SCOPED_TRACE(tip ? "tip" : "bill");
    ASSERT_TRUE(ui::Interaction::tap(tip ? valid->billView()->tipBillView() : valid->billView()->totalBillView()));
    ASSERT_TRUE(ui::Interaction::typeKeys("4500"));
    EXPECT_TRUE(ui::Interaction::pressEscape());
    settle();
    EXPECT_EQ(topAs<KVValidatedValidViewController>(), valid) << "Escape stays with the amount";
    refused.clear();
    EXPECT_FALSE(app.switchIdiom(&refused));
    EXPECT_EQ(app.idiom(), GetParam());
    EXPECT_NE(refused.find("typed text"), std::string::npos) << refused;
  }
}

TEST_P(ClassicContainerTest, CancelledPromptKeepsTheCodesAndErrorsFollowTheTable) {
  logInLindenhof();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  enter(text, "LHDUP001", text->quickRedeemButton());
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  const std::size_t before = clientRequestCount();
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_cancel")));
  settle();
  EXPECT_EQ(clientRequestCount(), before);
  EXPECT_EQ(container_->tempMainCode(), "LHDUP001");
  EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);

  // A code nobody has: NOT_FOUND, the codes cleared, the error shown.
  ga_->events.clear();
  text->resetCodeTextField();
  text->securityCodeTextField()->becomeFirstResponder();
  enter(text, "NOPE0000", text->quickRedeemButton());
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_EQ(labels("VALIDATE_RESULT"), std::vector<std::string>{"NOT_FOUND"});
  EXPECT_FALSE(container_->tempMainCode());
  snapshot("error-not-found");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  settle();

}

TEST_P(ClassicContainerTest, NetworkFailureKeepsTheCodeAndCancellingPreparesScanning) {
  logInOwner();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  // The network fails: NET_ERROR, the code kept; dismissing the alert prepares scanning, which
  // without camera permission keeps the code screen.
  services::CameraAuthorization::shared().setStatus(Camera::Denied);
  sandbox().script("GET", kContainerLookUp, sandbox::Fault::withStatus(503));
  enter(text, "BDB-1001-REDM", text->validateButton());
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_EQ(labels("VALIDATE_RESULT"), std::vector<std::string>{"NET_ERROR"});
  EXPECT_EQ(container_->tempMainCode(), "BDB-1001-REDM");
  EXPECT_EQ(top(), container_);
  snapshot("error-network");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  settle();
  auto permission = ui::Interaction::visibleAlert();
  ASSERT_TRUE(permission) << "the scan preparation explains the missing permission";
  EXPECT_EQ(permission->title(), KVLocalizedString("redemption_scan_camera_no_auth_title"));
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
  settle();
  EXPECT_TRUE(container_->childIfTextRedemption());
  EXPECT_EQ(KVConfigurationManager::sharedMananger().redemptionMode(), KVRedemptionContainerViewController::kCodeMode);
}

TEST_P(ClassicContainerTest, EmeaRedemptionShowsTheSuccessScreenThatATapCloses) {
  auto valid = quickRedeemAsLindenhof("LH7K2P9Q");
  ASSERT_TRUE(valid);
  ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
  answer([&] { return topAs<KVFlashModalViewController>() != nullptr; });
  EXPECT_EQ(labels("REDEEM_CLICK"), std::vector<std::string>{"NO_BILL_DATA"});
  auto flash = topAs<KVFlashModalViewController>();
  EXPECT_EQ(flash->messageLabel()->text(), KVLocalizedString("success_success_redeemed"));
  EXPECT_TRUE(navigation_->isNavigationBarHidden());
  snapshot("success");
  settle(0.5);
  ASSERT_TRUE(ui::Interaction::tap(flash->view()));
  settle(0.5);
  EXPECT_EQ(top(), container_);
  EXPECT_FALSE(navigation_->isNavigationBarHidden());
  EXPECT_EQ(events("SUCCESS_KITTY_CLICK", "GENERAL"),
            (std::vector<TrackedEvent>{{"GENERAL", "SUCCESS_KITTY_CLICK", std::nullopt, std::nullopt}}));
  EXPECT_FALSE(flash->dismissTimer());
  // The timer does not fire afterwards.
  settle(3.0);
  EXPECT_EQ(events("SUCCESS_KITTY_CLICK", "GENERAL").size(), 1u);
  EXPECT_EQ(top(), container_);
}

TEST_P(ClassicContainerTest, CameraPermissionDecidesBetweenScanAndCode) {
  struct Case {
    const char* name;
    long storedMode;
    Camera camera;
    bool grant;
    const char* child;        // after the start, "camera" or "text"
    const char* alertKey;     // the title of the alert shown at the start, "" for none
    const char* afterAnswer;  // once the permission prompt is answered
  };
  const char* noPermission = "redemption_scan_camera_no_auth_title";
  const char* warning = "redemption_auto_redeem_message_header_us";
  const Case cases[] = {
      // First visit in scan mode: the switch redeems, and the one-time warning says so.
      {"authorised", 1, Camera::Authorized, true, "camera", warning, "camera"},
      {"authorised again: no second warning", 1, Camera::Authorized, true, "camera", "", "camera"},
      {"denied", 1, Camera::Denied, true, "text", noPermission, "text"},
      {"restricted", 1, Camera::Restricted, true, "text", noPermission, "text"},
      {"asked and granted", 1, Camera::NotDetermined, true, "text", "", "camera"},
      {"asked and refused", 1, Camera::NotDetermined, false, "text", "", "text"},
      // The newer module stores 3 for its name search: the scan preparation turns it into code.
      {"name mode of the newer screens", 3, Camera::Authorized, true, "text", "", "text"},
      {"code", 2, Camera::Authorized, true, "text", "", "text"},
  };
  logInOwner();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    services::CameraAuthorization::shared().reset();
    services::CameraAuthorization::shared().setStatus(c.camera);
    services::CameraAuthorization::shared().setAnswerWhenAsked(c.grant);
    setMode(c.storedMode);
    openRedemption(false);
    auto childName = [&] {
      return container_->childIfCameraRedemption() ? "camera" : container_->childIfTextRedemption() ? "text" : "none";
    };
    EXPECT_STREQ(childName(), c.child);
    settle();
    auto alert = ui::Interaction::visibleAlert();
    EXPECT_EQ(alert ? alert->title() : std::string(), *c.alertKey ? KVLocalizedString(c.alertKey) : std::string());
    if (alert) {
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
    }
    const int prompts = services::CameraAuthorization::shared().promptCount();
    EXPECT_EQ(prompts, c.camera == Camera::NotDetermined ? 1 : 0);
    if (c.camera == Camera::NotDetermined && c.grant) {
      answer([&] { return std::string(childName()) == c.afterAnswer; });
    }
    foundation::GlobalQueue::shared().waitUntilIdle();
    settle();
    EXPECT_STREQ(childName(), c.afterAnswer);
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << "the warning was shown before";
    const long expectedMode = std::string(c.afterAnswer) == "camera" ? 1 : 2;
    EXPECT_EQ(KVConfigurationManager::sharedMananger().redemptionMode(), expectedMode);
    EXPECT_EQ(container_->title(), KVLocalizedString(expectedMode == 1 ? "redemption_navigation_scan" : "redemption_navigation_code"));
    if (std::string(c.name) == "authorised again: no second warning") snapshot("camera");
    navigation_->popToRootViewController(false);
    container_.reset();
    settle();
  }
}

TEST_P(ClassicContainerTest, ModeButtonSwapsChildrenWithItsEvents) {
  logInOwner();
  services::CameraAuthorization::shared().setStatus(Camera::Authorized);
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(container_->modeButton()));
  settle();
  EXPECT_TRUE(container_->childIfCameraRedemption());
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(container_->modeButton()));
  settle();
  EXPECT_TRUE(container_->childIfTextRedemption());
  EXPECT_EQ(labels("MODE_CLICK"), (std::vector<std::string>{"TO_SCAN", "TO_CODE_OR_NAME"}));
  int exited = 0;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, MTRedemptionFlowExited, [&exited](const foundation::Notification&) { ++exited; });
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(container_->navigationItem()->leftBarButtonItem()));
  settle();
  EXPECT_EQ(top(), root_);
  container_.reset();
  text.reset();
  settle();
  EXPECT_EQ(exited, 1);
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

// The code screen on a device turned on its side: reopened, rotated on it and back from a result.
class ClassicContainerRotationTest : public ClassicContainerTest {
 protected:
  void TearDown() override {
    ui::Application::shared().rotate(ui::InterfaceOrientation::Portrait, 0);
    ClassicContainerTest::TearDown();
  }
  // The field and the buttons span the window's width, within it.
  void expectSpansWindow(const std::shared_ptr<KVTextRedemptionViewController>& text, const std::string& where) {
    ui::Interaction::layout();
    const ui::Rect window = window_->bounds();
    const std::vector<std::pair<const char*, std::shared_ptr<ui::View>>> views{
        {"field", text->securityCodeTextField()}, {"verify", text->validateButton()}, {"redeem", text->quickRedeemButton()}};
    double left = window.maxX(), right = window.minX();
    for (const auto& [name, view] : views) {
      const ui::Rect frame = view->convertRectTo(view->bounds(), nullptr);
      const std::string at = where + " " + name + " x " + std::to_string(frame.minX()) + "-" +
                             std::to_string(frame.maxX()) + " in " + std::to_string(window.width());
      EXPECT_GE(frame.minX(), window.minX() - 0.5) << at;
      EXPECT_LE(frame.maxX(), window.maxX() + 0.5) << at;
      EXPECT_LE(frame.maxY(), window.maxY() + 0.5) << at;
      left = std::min(left, frame.minX());
      right = std::max(right, frame.maxX());
    }
    // Only the margins left over at either side.
    EXPECT_GE(right - left, window.width() - 60) << where << ": spans " << left << "-" << right << " of "
                                                 << window.width();
  }
};

TEST_P(ClassicContainerRotationTest, TheCodeScreenFillsTheWidthAfterRotationsAndAResult) {
  logInOwner();
  auto& app = ui::Application::shared();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  expectSpansWindow(text, "opened upright");
  app.rotate(ui::InterfaceOrientation::LandscapeLeft, 0);
  settle();
  expectSpansWindow(text, "first turned on its side");
  app.rotate(ui::InterfaceOrientation::Portrait, 0);
  settle();
  expectSpansWindow(text, "turned upright");
  app.rotate(ui::InterfaceOrientation::LandscapeLeft, 0);
  settle();
  expectSpansWindow(text, "turned on its side");
  snapshot("code-landscape");

  // Verify, Redeem now, Done: back on the code screen, still on its side.
  std::size_t before = clientRequestCount();
  enter(text, "BDB-1001-REDM", text->validateButton());
  answerRequests(before + 1);
  auto valid = topAs<KVValidatedValidViewController>();
  ASSERT_TRUE(valid);
  before = clientRequestCount();
  ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
  answerRequests(before + 1);
  auto update = topAs<KVValidatedBillUpdateViewController>();
  ASSERT_TRUE(update);
  ASSERT_TRUE(ui::Interaction::tap(update->primaryButton()));
  settle();
  ASSERT_EQ(top(), container_);
  expectSpansWindow(text, "back from the result");
  snapshot("code-landscape-after-result");

  // Turned while a result screen is on top, then back.
  before = clientRequestCount();
  enter(text, "BDB-1003-REDM", text->validateButton());
  answerRequests(before + 1);
  ASSERT_TRUE(topAs<KVValidatedViewController>());
  app.rotate(ui::InterfaceOrientation::Portrait, 0);
  settle();
  navigation_->popViewController(false);
  settle();
  ASSERT_EQ(top(), container_);
  expectSpansWindow(text, "upright back from the result");

  // Opened anew with the device already on its side.
  app.rotate(ui::InterfaceOrientation::LandscapeLeft, 0);
  navigation_->popToRootViewController(false);
  settle();
  text = openCodeScreen();
  ASSERT_TRUE(text);
  expectSpansWindow(text, "opened on its side");
}

// The code screen on its side with the on-screen keyboard up: the buttons show whole above the
// keyboard and a click there presses them; the keys reach them too, and the wheel brings in what
// the keyboard covers. For a US merchant (number pad, Verify and Redeem) and an EMEA one (full
// keyboard, one search button).
class ClassicContainerKeyboardTest : public ClassicContainerRotationTest {
 protected:
  // The keyboard's top in the window, or the window's bottom with no keyboard up.
  double keyboardTop() const {
    const auto& keyboard = ui::Application::shared().keyboard();
    if (!keyboard.isVisible()) return window_->bounds().maxY();
    return window_->convertRectFrom(keyboard.frame(), nullptr).minY();
  }
  // The view's frame in the window, cut by every clipping ancestor.
  ui::Rect shownPart(const std::shared_ptr<ui::View>& view) const {
    ui::Rect shown = view->convertRectTo(view->bounds(), nullptr);
    for (auto parent = view->superview(); parent; parent = parent->superview()) {
      if (parent->clipsToBounds()) shown = shown.intersection(parent->convertRectTo(parent->bounds(), nullptr));
    }
    return shown.intersection(window_->bounds());
  }
  // Whole, in the window, above the keyboard, and (a control) what a click on its middle lands on.
  void expectWholeAboveKeyboard(const std::shared_ptr<ui::View>& view, const std::string& what, bool control = true) {
    ui::Interaction::layout();
    const ui::Rect frame = view->convertRectTo(view->bounds(), nullptr);
    const ui::Rect shown = shownPart(view);
    const std::string at = what + " at y " + std::to_string(frame.minY()) + "-" + std::to_string(frame.maxY()) +
                           ", keyboard from " + std::to_string(keyboardTop());
    EXPECT_LE(frame.maxY(), keyboardTop() + 0.5) << at;
    EXPECT_NEAR(shown.height(), frame.height(), 0.5) << at << ": cut to " << shown.height();
    EXPECT_NEAR(shown.width(), frame.width(), 0.5) << at;
    if (!control) return;
    auto hit = window_->hitTest(frame.center());
    EXPECT_TRUE(hit && (hit == view || hit->isDescendantOf(view.get()))) << at << ": a click lands elsewhere";
  }
  // A click on the middle of the button, where the merchant sees it.
  void click(const std::shared_ptr<ui::View>& view) {
    ui::Interaction::layout();
    const ui::Rect frame = view->convertRectTo(view->bounds(), nullptr);
    ASSERT_LE(frame.center().y, keyboardTop());
    ASSERT_TRUE(ui::Interaction::tapAt(frame.center()));
  }
};

TEST_P(ClassicContainerKeyboardTest, OnItsSideWithTheKeyboardUpTheButtonsStayInReach) {
  struct Case {
    const char* merchant;
    bool us;  // Verify and Redeem on the number pad; else one search button on the full keyboard
    const char* code;
  };
  const Case cases[] = {{"Blue Door Bakery", true, "BDB-1003-REDM"}, {"Lindenhof", false, "LH7K2P9Q"}};
  auto& app = ui::Application::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.merchant);
    app.rotate(ui::InterfaceOrientation::Portrait, 0);
    navigation_->popToRootViewController(false);
    settle();
    if (c.us) {
      logInOwner();
    } else {
      logInLindenhof();
    }
    auto text = openCodeScreen();
    ASSERT_TRUE(text);
    app.rotate(ui::InterfaceOrientation::LandscapeLeft, 0);
    settle();
    ASSERT_TRUE(app.keyboard().isVisible());
    EXPECT_EQ(app.keyboard().type(), c.us ? ui::KeyboardType::NumberPad : ui::KeyboardType::Default);
    std::vector<std::shared_ptr<ui::View>> buttons{text->quickRedeemButton()};
    if (c.us) buttons.insert(buttons.begin(), text->validateButton());
    expectWholeAboveKeyboard(text->securityCodeTextField(), "the field");
    for (const auto& button : buttons) expectWholeAboveKeyboard(button, "the button " + button->accessibilityIdentifier());
    snapshot(std::string("code-landscape-keyboard-") + (c.us ? "us" : "emea"));

    // The wheel over the screen brings in the help text, whatever the keyboard covered of it.
    ASSERT_TRUE(ui::Interaction::wheel(text->securityCodeTextField(), {0, 40}));
    settle(1);
    expectWholeAboveKeyboard(text->enterCodeLabel(), "the help text after the wheel", false);
    ASSERT_TRUE(ui::Interaction::wheel(buttons.front(), {0, -40}));
    settle(1);

    // Clicked where it shows, the first button sends the code typed.
    std::size_t before = clientRequestCount();
    ASSERT_TRUE(ui::Interaction::type(c.code));
    ASSERT_NO_FATAL_FAILURE(click(buttons.front()));
    answerRequests(before + 1);
    ASSERT_TRUE(topAs<KVValidatedViewController>()) << "the click on " << buttons.front()->accessibilityIdentifier();
    navigation_->popViewController(false);
    settle();
    ASSERT_EQ(top(), container_);
    ASSERT_TRUE(text->securityCodeTextField()->isFirstResponder());
    for (const auto& button : buttons) expectWholeAboveKeyboard(button, "back, the button " + button->accessibilityIdentifier());

    // By the keys: Tab from the field to the first button, which shows whole; Return presses it.
    ASSERT_TRUE(ui::Interaction::type(c.code));
    for (int i = 0; i < 6 && ui::Interaction::focusedView() != buttons.front(); ++i) {
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
    }
    ASSERT_EQ(ui::Interaction::focusedView(), buttons.front());
    expectWholeAboveKeyboard(buttons.front(), "the button reached by Tab");
    before = clientRequestCount();
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    answerRequests(before + 1);
    EXPECT_TRUE(topAs<KVValidatedViewController>()) << "Return on " << buttons.front()->accessibilityIdentifier();
  }
}

// The bill after a quick redemption, typed with the keyboard up while the device turns (either
// way, more than once): the box being typed in and Done stay whole above the keyboard, and the
// other box scrolls into view.
TEST_P(ClassicContainerKeyboardTest, TheBillBoxesAndDoneStayAboveTheKeyboardAsTheDeviceTurns) {
  logInOwner();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  const std::size_t before = clientRequestCount();
  enter(text, "BDB-1001-REDM", text->quickRedeemButton());
  answerRequests(before + 2);
  auto update = topAs<KVValidatedBillUpdateViewController>();
  ASSERT_TRUE(update);
  ASSERT_TRUE(ui::Interaction::tap(update->billView()->totalBillView()));
  settle();
  ASSERT_TRUE(ui::Application::shared().keyboard().isVisible());
  auto& app = ui::Application::shared();
  for (const auto orientation : {ui::InterfaceOrientation::LandscapeLeft, ui::InterfaceOrientation::Portrait,
                                 ui::InterfaceOrientation::LandscapeRight}) {
    app.rotate(orientation, 0);
    settle();
    const std::string where = orientation == ui::InterfaceOrientation::Portrait ? "upright" : "on its side";
    ASSERT_TRUE(app.keyboard().isVisible()) << where;
    expectWholeAboveKeyboard(update->billView()->totalBillView(), where + ", the bill being typed");
    expectWholeAboveKeyboard(update->primaryButton(), where + ", Done");
    // Below the navigation bar, not under it.
    const ui::Rect bill = update->billView()->totalBillView()->convertRectTo(update->billView()->totalBillView()->bounds(), nullptr);
    const ui::Rect bar = navigation_->navigationBar()->convertRectTo(navigation_->navigationBar()->bounds(), nullptr);
    EXPECT_GE(bill.minY(), bar.maxY() - 0.5) << where;
  }
  snapshot("bill-landscape-keyboard");
  // The tip box, reached by the keys, comes into view too.
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  settle();
  ASSERT_TRUE(update->billView()->editingTip());
  expectWholeAboveKeyboard(update->billView()->tipBillView(), "the tip being typed");
}

INSTANTIATE_TEST_SUITE_P(Idioms, ClassicContainerKeyboardTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), classicIdiomLabel);

INSTANTIATE_TEST_SUITE_P(Idioms, ClassicContainerRotationTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), classicIdiomLabel);

INSTANTIATE_TEST_SUITE_P(Idioms, ClassicContainerTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), classicIdiomLabel);

}  // namespace
