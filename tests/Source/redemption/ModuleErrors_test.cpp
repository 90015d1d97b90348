/*
 * Builds redemption and validation errors through their factories and checks what each would show
 * and what it does when recovered or cancelled. Most tests compare an error with an expected
 * Shape, then call attemptRecovery or onCancelledBlock and read the ordered list of calls kept by
 * a recording recoverer. The errors reach that recoverer only through the two protocols it
 * implements, so its list is the evidence of which path was taken. The fixture puts the shared run
 * loop, application and alert state back around each test, and prompts are driven through a
 * visible window and a hand-moved clock. The channel mapper at the end needs none of this.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/KVRedemptionController.h"
#include "Source/redemption/Redeem/MTRedeemError.h"
#include "Source/redemption/Validated/KVLiteralMapper.h"
#include "Source/redemption/Validated/MTValidatedError.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/CameraAuthorization.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

using Texts = std::optional<std::vector<std::string>>;

// Expected texts are looked up by key, so the tests pin down which key is chosen and not the
// wording behind it.
std::string text(const char* key) { return KVLocalizedString(key); }

// Every recovery written down.
class RecordingRecoverer : public MTRedeemErrorRecovererProtocol,
                           public MTValidatedErrorRecovererProtocol {
 public:
  // An empty invocation is still recorded but makes the result false. "retry" in the list
  // therefore doesn't prove that anything ran; the tests count that separately with the invoked
  // counter.
  bool eventRetry(const MTInvocation& invocation) override {
    calls.push_back("retry");
    if (invocation) invocation();
    return static_cast<bool>(invocation);
  }
  // Acts as if access were granted at once: the invocation runs before this returns. Unlike
  // eventRetry, the result is true even when there is nothing to invoke.
  bool eventRequestAccessForVideoAndRetry(const MTInvocation& invocation) override {
    calls.push_back("requestAccess");
    if (invocation) invocation();
    return true;
  }
  bool eventOpenSettings() override {
    calls.push_back("openSettings");
    return true;
  }
  // A code that is absent is written as "(none)", while an empty string would give "main=", so
  // clearing a code and setting it to empty stay distinguishable.
  void eventUpdateTemporaryMainCode(const std::optional<std::string>& code) override {
    calls.push_back("main=" + code.value_or("(none)"));
  }
  void eventUpdateTemporaryCustomerCode(const std::optional<std::string>& code) override {
    calls.push_back("customer=" + code.value_or("(none)"));
  }
  void eventUpdateTemporaryDealId(const std::optional<std::string>& dealId) override {
    calls.push_back("deal=" + dealId.value_or("(none)"));
  }
  void eventValidateTemporaryCodes() override { calls.push_back("validate"); }
  // The total comes before the tip, both as plain integers, so 2500 and 300 are recorded as "edit
  // <id> 2500 300".
  void eventEditRedeemedVoucher(const std::string& voucherId, std::int64_t total, std::int64_t tip) override {
    calls.push_back("edit " + voucherId + " " + std::to_string(total) + " " + std::to_string(tip));
  }
  void eventCancelRedemption(const MTAbstractError& error) override {
    calls.push_back("cancel " + std::to_string(error.code()));
  }
  // Kept in call order and compared as a whole, so a missing, extra or reordered call fails a
  // test. Tests clear it between phases that are checked separately.
  std::vector<std::string> calls;
};

class ModuleErrorsTest : public ::testing::Test {
 protected:
  // The run loop, application and alert provider are shared by the whole process, so they are
  // reset before anything is built on them. With the manual clock, time moves only when a test
  // calls advance. The key window with a root controller gives alerts a screen to appear on.
  void SetUp() override {
    foundation::RunLoop::main().reset();
    foundation::RunLoop::main().useManualClock();
    ui::Application::shared().reset();
    Alert::setActiveModalViewControllerProvider({});
    root_ = std::make_shared<ui::ViewController>();
    window_ = ui::Window::create();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }
  // The window goes first, while the application it was shown in is still as the test left it; the
  // shared objects are then reset so that nothing carries over into the next test.
  void TearDown() override {
    window_.reset();
    Alert::setActiveModalViewControllerProvider({});
    ui::Application::shared().reset();
    foundation::RunLoop::main().reset();
  }

  // GoogleTest makes a new fixture object for each test, so every test starts with an empty list.
  // The fixture has to own the recoverer because the errors don't keep it alive.
  std::shared_ptr<RecordingRecoverer> recoverer_ = std::make_shared<RecordingRecoverer>();
  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::Window> window_;
};

// What each error shows and offers.
struct Shape {
  // Only labels the failure output; it is not compared with anything in the error.
  std::string name;
  long code;
  std::optional<std::string> title;
  std::optional<std::string> message;
  // No value and an empty list are different expectations: nullopt means the error offers no
  // options, while the 260 and 261 duplicates carry an empty list because their recovery runs
  // without a dialog.
  Texts options;
  std::optional<std::string> cancelTitle;
  bool withoutDialog;
};

// Uses EXPECT throughout, so one run reports every property that differs, and the trace says which
// row it belongs to.
void expectShape(const MTAbstractError& error, const Shape& shape) {
  SCOPED_TRACE(shape.name);
  EXPECT_EQ(error.code(), shape.code);
  EXPECT_EQ(error.suggestedTitle(), shape.title);
  EXPECT_EQ(error.suggestedMessage(), shape.message);
  EXPECT_EQ(error.localizedRecoveryOptions(), shape.options);
  EXPECT_EQ(error.suggestedCancelButtonTitle(), shape.cancelTitle);
  EXPECT_EQ(error.shouldRecoverWithoutDialog(), shape.withoutDialog);
}

TEST_F(ModuleErrorsTest, RedeemErrorsAndTheirRecoveries) {
  const std::string bundle = foundation::Bundle::main().bundleIdentifier();
  int invoked = 0;
  MTInvocation invocation = [&invoked] { ++invoked; };
  // The inner error's description is what 259 must show as its message, while the title comes from
  // a fixed key. The outer code 8000 is what selects 259.
  const KVError invalid = KVError::errorWithCode(8000, KVError(8, std::string("This voucher has expired."), std::nullopt));
  const foundation::DomainError network("NSURLErrorDomain", -1009, std::string("The Internet connection appears to be offline."));

  // The status picks the error: 0 gives 257, which asks for access, and 1 and 2 both give 258,
  // which points to the settings. Status 3 gives no error, which is why the factory returns an
  // optional.
  const auto notDetermined = MTRedeemError::errorWithVideoAuthStatus(0, recoverer_, invocation);
  const auto restricted = MTRedeemError::errorWithVideoAuthStatus(1, recoverer_, invocation);
  const auto denied = MTRedeemError::errorWithVideoAuthStatus(2, recoverer_, invocation);
  EXPECT_FALSE(MTRedeemError::errorWithVideoAuthStatus(3, recoverer_, invocation));
  // The three are dereferenced below, so the test has to stop here if one is missing.
  ASSERT_TRUE(notDetermined && restricted && denied);
  // One factory gives four codes, chosen by the code of the wrapped error: 8000 becomes 259, 8100
  // becomes 260, 8200 becomes 261, and the network error's -1009 becomes 262.
  const auto voucherError = MTRedeemError::errorWithVoucherError(invalid, recoverer_);
  const auto duplicated = MTRedeemError::errorWithVoucherError(KVError::errorWithCode(8100), recoverer_);
  const auto duplicatedCustomer = MTRedeemError::errorWithVoucherError(KVError::errorWithCode(8200), recoverer_);
  const auto failed = MTRedeemError::errorWithVoucherError(network, recoverer_);
  const auto query = MTRedeemError::errorWithQueryError(network, recoverer_, invocation);
  // With an empty invocation there is nothing to repeat, so the code stays 263 but the retry
  // option disappears.
  const auto queryWithoutRetry = MTRedeemError::errorWithQueryError(network, recoverer_, {});
  const auto multiple = MTRedeemError::multipleVouchersError();

  const Shape shapes[] = {
      {"257", 257, text("redemption_camera_authorization"), text("redemption_camera_authorization_description"),
       Texts{{text("general_continue")}}, text("general_general_dismiss"), false},
      {"258 restricted", 258, text("redemption_scan_camera_no_auth_title"), text("redemption_scan_camera_no_auth_message"),
       Texts{{text("navigation_navigation_settings")}}, text("general_general_dismiss"), false},
      {"258 denied", 258, text("redemption_scan_camera_no_auth_title"), text("redemption_scan_camera_no_auth_message"),
       Texts{{text("navigation_navigation_settings")}}, text("general_general_dismiss"), false},
      {"259", 259, text("general_error_general_error_invalid_status"), std::string("This voucher has expired."),
       std::nullopt, text("general_general_ok"), false},
      {"260", 260, KVError::errorWithCode(8100).errorDescription(), KVError::errorWithCode(8100).localizedFailureReason(),
       Texts{std::vector<std::string>{}}, text("general_general_ok"), true},
      {"261", 261, KVError::errorWithCode(8200).errorDescription(), KVError::errorWithCode(8200).localizedFailureReason(),
       Texts{std::vector<std::string>{}}, text("general_general_ok"), true},
      {"262", 262, std::string("The Internet connection appears to be offline."), text("error_request_fail_retry_title"),
       std::nullopt, text("general_general_ok"), false},
      {"263", 263, std::string("The Internet connection appears to be offline."), text("error_request_fail_retry_title"),
       Texts{{text("error_request_fail_retry_action")}}, text("general_general_ok"), false},
      {"263 without retry", 263, std::string("The Internet connection appears to be offline."),
       text("error_request_fail_retry_title"), std::nullopt, text("general_general_ok"), false},
      {"260 several vouchers", 260, text("general_error_general_error_duplicated_code"), std::nullopt, std::nullopt,
       text("general_general_ok"), false},
  };
  // Paired with shapes by position, ten of each. A new row needs its error at the same index,
  // since the loop takes its bound from shapes and would read past the end of a shorter errors
  // array.
  const MTAbstractError* errors[] = {&*notDetermined, &*restricted, &*denied, &voucherError, &duplicated,
                                     &duplicatedCustomer, &failed, &query, &queryWithoutRetry, &multiple};
  for (std::size_t i = 0; i < std::size(shapes); ++i) {
    expectShape(*errors[i], shapes[i]);
    EXPECT_EQ(errors[i]->domain(), bundle + ".Redeem");
  }
  // The wrapped error is underneath (not for the camera and several-vouchers errors).
  EXPECT_FALSE(notDetermined->underlyingError());
  EXPECT_FALSE(multiple.underlyingError());
  EXPECT_EQ(voucherError.underlyingError()->code(), 8000);
  EXPECT_EQ(failed.underlyingError()->code(), -1009);

  // Recoveries.
  EXPECT_TRUE(notDetermined->attemptRecovery(0));
  // The recorder ran the invocation while handling the access request, so the count is already 1.
  // Opening the settings below leaves it alone, and the retry brings it to 2.
  EXPECT_EQ(invoked, 1);
  EXPECT_TRUE(denied->attemptRecovery(0));
  EXPECT_TRUE(query.attemptRecovery(0));
  EXPECT_EQ(invoked, 2);
  EXPECT_EQ(recoverer_->calls, (std::vector<std::string>{"requestAccess", "openSettings", "retry"}));
  recoverer_->calls.clear();
  // Cancelling 259 and 262 forgets the codes in hand.
  voucherError.onCancelledBlock()(voucherError);
  // The same error object is passed to its own block, and 262 must produce the same three calls as
  // 259, in the same order.
  failed.onCancelledBlock()(failed);
  EXPECT_EQ(recoverer_->calls, (std::vector<std::string>{"main=(none)", "customer=(none)", "deal=(none)",
                                                         "main=(none)", "customer=(none)", "deal=(none)"}));
  // Without a recoverer a duplicate is a plain dialog.
  const auto alone = MTRedeemError::errorWithVoucherError(KVError::errorWithCode(8100), nullptr);
  EXPECT_EQ(alone.code(), 260);
  // The code is still 260; only the flag changes. The prompt for the missing code needs someone to
  // hand the typed text to, and without a recoverer there is nobody.
  EXPECT_FALSE(alone.shouldRecoverWithoutDialog());
  // A recoverer that is gone recovers nothing.
  auto gone = std::make_shared<RecordingRecoverer>();
  const auto orphan = MTRedeemError::errorWithVideoAuthStatus(0, gone, invocation);
  // This drops the test's only reference. The recovery below fails just because the error holds
  // its recoverer weakly; a strong reference would keep it alive and make attemptRecovery return
  // true.
  gone.reset();
  EXPECT_FALSE(orphan->attemptRecovery(0));
}

// No camera at all is no permission to give: "No camera", only "Dismiss", and an alert of the
// screen's own (it has a recovery), so the scanner's screen shows it rather than the code screen.
TEST_F(ModuleErrorsTest, NoCameraAtAllIsToldAsSuchAndNotAsAPermission) {
  auto& camera = services::CameraAuthorization::shared();
  // The probe is shared and neither SetUp nor TearDown touches it, so this test must restore it
  // itself.
  camera.setDeviceProbe([] { return false; });
  // Status 2 would normally give the "denied" form with a settings option. The probe's answer wins
  // over the status.
  const auto none = MTRedeemError::errorWithVideoAuthStatus(2, recoverer_, {});
  // Restored before the ASSERT, which returns from the test on failure and would otherwise leave
  // later tests without a camera.
  camera.setDeviceProbe(nullptr);
  ASSERT_TRUE(none);
  expectShape(*none, {"258 no camera", 258, text("redemption_scan_no_camera_title"),
                      text("redemption_scan_no_camera_message"), std::nullopt, text("general_general_dismiss"), false});
  EXPECT_TRUE(none->recoveryAttempter());
  none->attemptRecovery(0);
  EXPECT_TRUE(recoverer_->calls.empty()) << "nothing to open";
}

// Goes through the whole prompt for both kinds of duplicate: attemptRecovery shows an alert with
// one text field, the text is typed, OK is chosen, and the recoverer gets the new value followed
// by a request to validate. The value has to arrive before "validate", or the old codes would be
// checked again.
TEST_F(ModuleErrorsTest, DuplicatePromptsAskForTheMissingCodeAndValidateAgain) {
  struct Case {
    long kvCode;
    const char* messageKey;
    const char* typed;
    std::vector<std::string> calls;
  };
  // 8100 asks for the customer code and 8200 for the deal id. Typing 4821 in the first case must
  // give "customer=4821" and then "validate", with no call for the main code.
  const Case cases[] = {
      {8100, "redemption_redemption_enter_customer_code", "4821", {"customer=4821", "validate"}},
      {8200, "redemption_redemption_enter_deal_id", "70412", {"deal=70412", "validate"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kvCode);
    recoverer_->calls.clear();
    const auto error = MTRedeemError::errorWithVoucherError(KVError::errorWithCode(c.kvCode), recoverer_);
    ASSERT_TRUE(error.shouldRecoverWithoutDialog());
    EXPECT_TRUE(error.attemptRecovery(0));  // done once the alert shows
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), text("general_error_general_error_duplicated_code"));
    EXPECT_EQ(alert->message(), text(c.messageKey));
    // The sizes are asserted and not just expected, because the lines below index into both lists.
    ASSERT_EQ(alert->textFields().size(), 1u);
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), text("general_general_cancel"));
    EXPECT_EQ(alert->actions()[1]->title(), text("general_general_ok"));
    alert->textFields()[0]->setText(c.typed);
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(text("general_general_ok")));
    // The clock stands still until it is told to move, so work put off by the choice gets its turn
    // here, before the calls are read.
    foundation::RunLoop::main().advance(1);
    EXPECT_EQ(recoverer_->calls, c.calls);

    // Cancelling the prompt leaves the codes as they were.
    recoverer_->calls.clear();
    // The same error is recovered a second time, so an earlier prompt must not use it up.
    EXPECT_TRUE(error.attemptRecovery(0));
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(text("general_general_cancel")));
    foundation::RunLoop::main().advance(1);
    EXPECT_TRUE(recoverer_->calls.empty());
  }
}

TEST_F(ModuleErrorsTest, ValidatedErrorsAndTheirRecoveries) {
  const std::string bundle = foundation::Bundle::main().bundleIdentifier();
  // Carries both a description and a failure reason, which lets the shapes show where each goes:
  // "Conflict" becomes the title of 513 and "Already redeemed" its message.
  const foundation::DomainError conflict("com.example.http", 409, std::string("Conflict"), std::string("Already redeemed"));
  // Taken once and used for both the error and the expected text, so the two can't fall on
  // different days around midnight.
  const foundation::Date when = foundation::Date::now();
  const auto redemption = MTValidatedError::redemptionErrorWithError(conflict, recoverer_);
  const auto edit = MTValidatedError::redemptionEditVoucherErrorWithError(conflict, recoverer_);
  const auto already = MTValidatedError::redemptionAlreadyRedeemedErrorWithError(conflict, "KVVoucher:::::x", 2500, 300,
                                                                                 when, "merchant-web", recoverer_);
  // 514 replaces the wrapped description with a sentence made of the date and the channel. The
  // source "merchant-web" passed above must come out as the text for redemption_by_merchant_web.
  const std::string description = KVLocalizedFormat(
      "voucher_voucher_already_redeemed_with_action", {NSDateAddon::localeDateString(when), text("redemption_by_merchant_web")});
  const Shape shapes[] = {
      {"513", 513, std::string("Conflict"), std::string("Already redeemed"), std::nullopt, text("general_general_dismiss"),
       false},
      {"513 edit", 513, std::string("Conflict"), std::string("Already redeemed"), std::nullopt,
       text("general_general_dismiss"), false},
      {"514", 514, description, std::string("Already redeemed"), Texts{{text("general_continue")}},
       text("general_general_cancel"), false},
  };
  const MTAbstractError* errors[] = {&redemption, &edit, &already};
  for (std::size_t i = 0; i < std::size(shapes); ++i) {
    expectShape(*errors[i], shapes[i]);
    EXPECT_EQ(errors[i]->domain(), bundle + ".Validated");
    EXPECT_EQ(errors[i]->underlyingError()->code(), 409);
  }
  // The expected title is built with the same formatter, so equality alone would also hold if a
  // placeholder were left unfilled. These two checks prove that the date and the channel are
  // really in it.
  EXPECT_NE(description.find(NSDateAddon::localeDateString(when)), std::string::npos);
  EXPECT_NE(description.find(text("redemption_by_merchant_web")), std::string::npos);

  // 513 offers no option, so its recovery returns false and leaves no entry in the list compared
  // below.
  EXPECT_FALSE(redemption.attemptRecovery(0));
  EXPECT_TRUE(already.attemptRecovery(0));
  redemption.onCancelledBlock()(redemption);
  already.onCancelledBlock()(already);
  // The edit entry comes from recovering 514, with the voucher id, total and tip given to its
  // factory. Each cancellation then passes on the error itself, seen here by its code.
  EXPECT_EQ(recoverer_->calls,
            (std::vector<std::string>{"edit KVVoucher:::::x 2500 300", "cancel 513", "cancel 514"}));
}

// The match is exact and case-sensitive: "Merchant-Web", an empty string, an unlisted name and no
// value at all end up as unknown. The result is a localization key, which still has to be looked
// up before it is shown.
TEST(KVLiteralMapperTest, NamesTheChannelOfAnEarlierRedemption) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "redemption_by_unknown"},
      {"merchant-mobile", "redemption_by_merchant_app"},
      {"merchant-web", "redemption_by_merchant_web"},
      {"user-mobile", "redemption_by_consumer_app"},
      {"Merchant-Web", "redemption_by_unknown"},
      {"", "redemption_by_unknown"},
      {"kiosk", "redemption_by_unknown"},
  };
  for (const auto& [source, key] : cases) EXPECT_EQ(KVLiteralMapper::sourceTypeForKey(source), key) << source.value_or("(none)");
}

}  // namespace
