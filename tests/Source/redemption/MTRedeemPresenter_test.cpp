/*
 * Drives the redeem presenter through its events and checks what comes out: the calls written down
 * by a fake view, the tracked labels, the stored settings, the requests at the sandbox and the
 * screen on top. A test logs in where it needs a merchant, opens the module, sends an event and
 * waits for the view call that ends the work. Errors reach the view as objects, and the tests run
 * their recovery or cancel block by hand to continue a flow. The call list keeps growing through a
 * test, so a second wait has to start from the list size noted before the event.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/KVVoucherSearch.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Json.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/TextField.h"
#include "tests/Source/redemption/RedemptionModuleTestSupport.h"

namespace {

using foundation::Json;

// The two merchant numbers belong to different logins: tests that script this path log in with
// logInLindenhof, and those that script the search path use logInOwner.
constexpr const char* kPresenterVerify = "v2/DE/merchants/20001/verifications_multi";
constexpr const char* kPresenterSearch = "v2/merchants/10001/vouchers/search";

class MTRedeemPresenterTest : public RedemptionModuleTest {
 protected:
  // The presenter keeps its last mode, camera and warning flag in KVBasicStore, which outlives a
  // test. Left there, they would change the defaults that ViewSettingsAndEntryModes expects, such
  // as the scan option and the back camera.
  void TearDown() override {
    for (const char* key : {kLastRedemptionMode, kLastRedemptionCamera, kLastRedemptionScanMode,
                            kLastRedemptionKeyboard, kAutoredeemWarning}) {
      KVBasicStore::setNilObject(std::nullopt, key);
    }
    RedemptionModuleTest::TearDown();
  }

  // Waits until the view has heard the end of a validation (or search).
  void waitForAnswer(std::size_t callsBefore, const std::string& last) {
    // Looks just at calls from callsBefore on, so an equal call of an earlier validation does not
    // end the wait. Take the size before sending the event: taken afterwards, it could already lie
    // past the awaited call.
    settle([&] {
      for (std::size_t i = callsBefore; i < redeemView_->calls.size(); ++i) {
        if (redeemView_->calls[i] == last) return true;
      }
      return false;
    });
  }
  // The screen base shows an error: a recovery without dialog starts at once with option 0.
  void actAsScreenBase(const MTAbstractError& error) {
    // An error that wants a dialog is left alone here; the test then calls attemptRecovery or the
    // cancel block itself.
    if (error.shouldRecoverWithoutDialog()) {
      EXPECT_TRUE(error.attemptRecovery(0));
    }
  }
  // Types into the alert's field and confirms.
  void answerPrompt(const std::string& typed) {
    // Needs an alert already on screen, which the recovery of errors 260 and 261 puts up. A failed
    // ASSERT leaves just this helper, not the calling test, so later failures in that test may
    // stem from here.
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->textFields().size(), 1u);
    alert->textFields()[0]->setText(typed);
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  }
  // Parsing runs with exceptions off: a body that is no JSON gives a value unequal to the expected
  // one, and the test fails at its comparison instead of throwing.
  static Json bodyOf(const sandbox::RecordedRequest& request) { return Json::parse(request.body, nullptr, false); }
};

TEST_F(MTRedeemPresenterTest, ViewSettingsAndEntryModes) {
  logInOwner();
  auto presenter = openRedeemModule();
  presenter->eventUpdateView();
  // A copy of what the view was handed. Later changes show up after another eventUpdateView and a
  // fresh copy, as done further down.
  auto settings = redeemView_->settings;
  EXPECT_TRUE(settings.hasQuickRedeem());
  EXPECT_FALSE(settings.hasRedeemByName());
  EXPECT_TRUE(settings.numPadKeyboard());
  EXPECT_FALSE(settings.frontCamera());
  EXPECT_FALSE(settings.redeemOnScan());
  EXPECT_TRUE(settings.scanRedeem());
  EXPECT_FALSE(settings.codeRedeem());
  EXPECT_FALSE(settings.nameRedeem());

  // The by-name option hangs on this flag of the merchant's login; hasRedeemByName was false above
  // without it.
  configuration_->appUser()->merchantLogin()->setByNameEnabled(true);
  presenter->eventUpdateFrontCamera(true);
  presenter->eventUpdateRedeemOnScan(true);
  presenter->eventNameRedeemSelected();
  EXPECT_EQ(redeemView_->calls.back(), "showNameRedeem");
  presenter->eventUpdateView();
  settings = redeemView_->settings;
  EXPECT_TRUE(settings.hasRedeemByName());
  EXPECT_TRUE(settings.frontCamera());
  EXPECT_TRUE(settings.redeemOnScan());
  EXPECT_TRUE(settings.nameRedeem());
  EXPECT_FALSE(settings.scanRedeem());

  presenter->eventCodeRedeemSelected();
  EXPECT_EQ(redeemView_->calls.back(), "showCodeRedeem");
  // The mode is stored as a number: 2 for the code option here, 1 for the scan option in
  // ScanningNeedsTheCamera.
  EXPECT_EQ(KVBasicStore::numberForKey(kLastRedemptionMode), 2);
  presenter->eventUpdateView();
  EXPECT_TRUE(redeemView_->settings.codeRedeem());

  // The redeem-on-scan warning, once per installation.
  redeemView_->calls.clear();
  presenter->eventScanUpdateView();
  presenter->eventScanUpdateView();
  EXPECT_EQ(redeemView_->calls, std::vector<std::string>{"showAutoRedeemWarning"});
  // This stored flag is what silences the second eventScanUpdateView. The warning concerns
  // redeem-on-scan, which was switched on earlier in this test.
  EXPECT_TRUE(KVBasicStore::boolForKey(kAutoredeemWarning));
}

// Follows one voucher from the typed code to the validated module and back, once ending in a
// redemption and once in a cancel.
TEST_F(MTRedeemPresenterTest, AValidCodeOpensTheValidatedModuleWithItsVoucher) {
  logInOwner();
  auto presenter = openRedeemModule();
  presenter->eventValidateMainCode("BDB-1001-REDM");
  // The indicator shows within the event itself, before any answer, and the code is held in
  // tempMainCode while the answer is awaited.
  EXPECT_EQ(redeemView_->calls.back(), "showActivityIndicator");
  EXPECT_EQ(presenter->tempMainCode(), "BDB-1001-REDM");
  waitForAnswer(0, "hideProgress");
  EXPECT_EQ(redeemView_->calls, (std::vector<std::string>{"showActivityIndicator", "hideActivityIndicator", "hideProgress"}));
  EXPECT_FALSE(presenter->tempMainCode());

  auto validatedView = pushedValidatedView();
  ASSERT_TRUE(validatedView);
  auto validated = presenterOf(validatedView);
  ASSERT_TRUE(validated);
  ASSERT_EQ(validated->voucherIds().size(), 1u);
  // The module receives local identifiers, not vouchers. After a code validation they resolve
  // through KVVoucher; after a name search they resolve through KVVoucherSearch.
  auto voucher = KVVoucher::managedObjectWithLocalIdentifier(validated->voucherIds()[0]);
  ASSERT_TRUE(voucher);
  EXPECT_EQ(voucher->mainCode(), "BDB-1001-REDM");
  // The cast turns the presenter into its delegate base, so both sides are pointers of one type
  // and compare as the same object.
  EXPECT_EQ(validated->delegate().get(), static_cast<MTValidatedDelegateProtocol*>(presenter.get()));
  EXPECT_EQ(labels("VALIDATE_RESULT"), std::vector<std::string>{"VALID"});
  // The name-search label is recorded for a typed code too, with a single voucher.
  EXPECT_EQ(labels("RBN_RESULT"), std::vector<std::string>{"MULTIPLE_DEALS"});

  // The validated screen appears: the voucher is shown without any request.
  sandbox().clearRequests();
  validated->eventUpdateView();
  EXPECT_EQ(validatedView->calls, (std::vector<std::string>{"showProgress", "hideProgress", "showValidatedVouchers 1"}));
  EXPECT_EQ(validatedView->title(), KVLocalizedString("redemption_redemption_title"));
  EXPECT_EQ(validatedView->shown[0].status(), MTValidatedDO::kStatusValid);
  // The requests were cleared just before the screen appeared, so zero means that it drew on the
  // voucher stored by the validation and did not verify the code again.
  EXPECT_EQ(sandbox().requestCount(), 0u);

  // The module ends with a redemption: back to the redeem screen, which says so.
  validated->delegate()->didRedeemVoucher(validated->voucherIds()[0]);
  // The presenter is also the one that navigates: its delegate method takes the validated screen
  // away before the success message counts for the merchant.
  EXPECT_EQ(topScreen(), redeemView_);
  EXPECT_EQ(redeemView_->calls.back(), "showSuccessMessage");
  // ... or when given up.
  const auto sent = redeemView_->calls.size();
  presenter->eventValidateMainCode("BDB-2001-USED");
  // The list already holds a hideProgress from the first code. Waiting from 0 would return at
  // once, before the second answer.
  waitForAnswer(sent, "hideProgress");
  // A used voucher is no error for this screen: it opens the validated module like a valid one.
  ASSERT_TRUE(pushedValidatedView());
  const auto before = redeemView_->calls.size();
  presenterOf(pushedValidatedView())->delegate()->didCancelRedemption();
  EXPECT_EQ(topScreen(), redeemView_);
  // A cancel goes back without telling the view anything, hence the unchanged number of calls.
  EXPECT_EQ(redeemView_->calls.size(), before);
}

// Walks through both follow-up questions. Error 260 asks for the customer code and 261 for the
// deal, and each new request repeats the codes gathered so far: first the code alone, then with
// 1111, then with 1111 and 70412.
TEST_F(MTRedeemPresenterTest, ADuplicateCodeAsksForTheCustomerCodeThenForTheDeal) {
  logInLindenhof();
  auto presenter = openRedeemModule();
  presenter->eventValidateMainCode("LHDUP001");
  waitForAnswer(0, "showError 260");
  ASSERT_EQ(redeemView_->errors.size(), 1u);
  EXPECT_EQ(labels("VALIDATE_RESULT"), std::vector<std::string>{"DUPLICATED_CODE"});

  // The customer code completes the typed code; it is still a duplicate, so the deal is asked for.
  sandbox().script("POST", kPresenterVerify, sandbox::Fault::withStatus(200, R"({"verificationStatusList":[
      {"securityCode":"LHDUP001","customerCode":"1111","merchantVoucherStatus":"DUPLICATE_CODE"}]})"));
  std::size_t sent = redeemView_->calls.size();
  // The recovery opens the prompt without a dialog in between, so the alert is there when
  // answerPrompt looks for it. Confirming the prompt sends the next request.
  actAsScreenBase(redeemView_->errors.back());
  answerPrompt("1111");
  EXPECT_EQ(presenter->tempCustomerCode(), "1111");
  waitForAnswer(sent, "showError 261");
  // The sandbox keeps the earlier requests on this path as well, so the newest one is taken from
  // the back.
  EXPECT_EQ(bodyOf(sandbox().requests("POST", kPresenterVerify).back()),
            (Json::array({{{"securityCode", "LHDUP001"}, {"customerCode", "1111"}}})));
  EXPECT_EQ(labels("VALIDATE_RESULT"), (std::vector<std::string>{"DUPLICATED_CODE", "DUPLICATED_CUST_CODE"}));

  sent = redeemView_->calls.size();
  actAsScreenBase(redeemView_->errors.back());
  answerPrompt("70412");
  // The scripted duplicate answer served one request. This one gets the sandbox's own answer,
  // which finds the voucher.
  waitForAnswer(sent, "hideProgress");
  EXPECT_EQ(bodyOf(sandbox().requests("POST", kPresenterVerify).back()),
            (Json::array({{{"securityCode", "LHDUP001"}, {"customerCode", "1111"}, {"dealId", "70412"}}})));
  auto validated = presenterOf(pushedValidatedView());
  ASSERT_TRUE(validated);
  auto voucher = KVVoucher::managedObjectWithLocalIdentifier(validated->voucherIds().at(0));
  ASSERT_TRUE(voucher);
  EXPECT_EQ(voucher->secondaryCode(), "1111");
  // All three codes are dropped on success, so the next validation does not start with the
  // customer code or deal of this one.
  EXPECT_FALSE(presenter->tempMainCode());
  EXPECT_FALSE(presenter->tempCustomerCode());
  EXPECT_FALSE(presenter->tempDealId());
}

TEST_F(MTRedeemPresenterTest, DismissingAValidationErrorForgetsTheCodes) {
  logInLindenhof();
  auto presenter = openRedeemModule();
  // One row per way to fail. An empty fault leaves the answer to the sandbox; shown is the awaited
  // view call and label the tracked result.
  struct Case {
    const char* code;
    std::optional<sandbox::Fault> fault;
    std::string shown;
    std::string label;
  };
  // In the second code the escape \x07 ends before P, which is no hex digit, so the string holds
  // one control character between K and P. The third code is a redeemable voucher elsewhere in the
  // tests; here the 503 makes it fail.
  const Case cases[] = {
      {"NOSUCH42", std::nullopt, "showError 259", "NOT_FOUND"},
      // Refused before any request: the invalid-code message, tracked as a code not found.
      {"LH7K\x07P9Q", std::nullopt, "showError 259", "NOT_FOUND"},
      {"LH7K2P9Q", sandbox::Fault::withStatus(503), "showError 262", "NET_ERROR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    if (c.fault) sandbox().script("POST", kPresenterVerify, *c.fault);
    ga_->events.clear();
    // The presenter and its view serve all rows, and the first two end in the same showError 259.
    // Without this offset the second wait would be met by the first row's call.
    const auto before = redeemView_->calls.size();
    presenter->eventValidateMainCode(c.code);
    waitForAnswer(before, c.shown);
    EXPECT_EQ(labels("VALIDATE_RESULT"), std::vector<std::string>{c.label});
    // The code outlives the failure, so that a recovery could still use it. It goes when the error
    // is cancelled, a few lines below.
    EXPECT_EQ(presenter->tempMainCode(), c.code);
    const auto& error = redeemView_->errors.back();
    if (c.shown == "showError 259") {
      EXPECT_EQ(error.suggestedMessage(), KVLocalizedString("general_error_general_error_code_does_not_exist"));
    }
    EXPECT_FALSE(error.shouldRecoverWithoutDialog());
    // Stands in for the merchant closing the error dialog, which hands the error to its own cancel
    // block.
    error.onCancelledBlock()(error);
    EXPECT_FALSE(presenter->tempMainCode());
  }
  EXPECT_FALSE(pushedValidatedView());
}

// Steps through the permission states: not asked and then granted, not asked and then refused, and
// restricted.
TEST_F(MTRedeemPresenterTest, ScanningNeedsTheCamera) {
  auto& camera = services::CameraAuthorization::shared();
  auto presenter = openRedeemModule();

  // Never asked: 257, whose option asks and, granted, opens the scan option.
  camera.setAnswerWhenAsked(true);
  presenter->eventScanRedeemSelected();
  ASSERT_EQ(redeemView_->calls.back(), "showError 257");
  EXPECT_TRUE(redeemView_->errors.back().attemptRecovery(0));
  // The background queue is emptied first and the main loop second. The answer may be handed from
  // one to the other, and draining the main loop too early would miss it.
  foundation::GlobalQueue::shared().waitUntilIdle();
  foundation::RunLoop::main().drain();
  EXPECT_EQ(redeemView_->calls.back(), "showScanRedeem");
  EXPECT_EQ(KVBasicStore::numberForKey(kLastRedemptionMode), 1);
  EXPECT_EQ(camera.promptCount(), 1);

  // Refused when asked: the check runs again and shows 258, whose option opens the settings.
  camera.reset();
  camera.setAnswerWhenAsked(false);
  presenter->eventScanRedeemSelected();
  EXPECT_TRUE(redeemView_->errors.back().attemptRecovery(0));
  foundation::GlobalQueue::shared().waitUntilIdle();
  foundation::RunLoop::main().drain();
  ASSERT_EQ(redeemView_->calls.back(), "showError 258");
  EXPECT_FALSE(redeemView_->errors.back().attemptRecovery(0));  // nothing could open the settings
  ui::Application::shared().setCanOpenScheme("app-settings", true);
  EXPECT_TRUE(redeemView_->errors.back().attemptRecovery(0));
  // One entry for two attempts: the attempt that returned false opened nothing.
  EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string>{MTRedeemPresenter::kApplicationSettingsURL});

  // A restricted camera ends in the same error as a refused one, without the question of 257.
  camera.setStatus(services::CameraAuthorizationStatus::Restricted);
  presenter->eventScanRedeemSelected();
  EXPECT_EQ(redeemView_->calls.back(), "showError 258");
}

// Covers the path from a typed name to the vouchers: the search answer is grouped into customers,
// and choosing one either opens the validated module or first asks which e-mail address is meant.
TEST_F(MTRedeemPresenterTest, SearchingByNameGroupsTheCustomersFound) {
  logInOwner();
  auto presenter = openRedeemModule();
  // Not ready: the indicator goes; ready: it comes, and goes with the answer.
  presenter->eventUpdateVouchersQuery("ma", false);
  EXPECT_EQ(redeemView_->calls.back(), "hideActivityIndicator");
  // Seven vouchers become six customers: the two with key k4 merge, while the two Ana entries have
  // no key and stay apart. The answer is unsorted on purpose, with Maria before Aiko and k2 before
  // k1, so that sorting and grouping both show.
  sandbox().script("GET", kPresenterSearch, sandbox::Fault::withStatus(200, R"({"vouchers":[
      {"redemptionCode":"BDB-1002-REDM","consumer":{"firstName":"Maria","lastName":"Lopez","maskedEmail":"m***@example.net","sameNameKey":"k2"}},
      {"redemptionCode":"BDB-1001-REDM","consumer":{"firstName":"Maria","lastName":"Lopez","maskedEmail":"m***@example.com","sameNameKey":"k1"}},
      {"redemptionCode":"BDB-1004-REDM","consumer":{"firstName":"Aiko","lastName":"Tanaka","maskedEmail":"a***@example.com","sameNameKey":"k4"}},
      {"redemptionCode":"BDB-1005-REDM","consumer":{"firstName":"Aiko","lastName":"Tanaka","maskedEmail":"a***@example.com","sameNameKey":"k4"}},
      {"redemptionCode":"BDB-1003-REDM","consumer":{"lastName":"Oneal","maskedEmail":"j***@example.com","sameNameKey":"k3"}},
      {"redemptionCode":"BDB-1006-REDM","consumer":{"firstName":"Ana","maskedEmail":"n***@example.com"}},
      {"redemptionCode":"BDB-1007-REDM","consumer":{"firstName":"Ana","maskedEmail":"o***@example.com"}}]})"));
  // Drops the hideActivityIndicator of the query that was not ready, so the wait from 0 below is
  // met by this search alone.
  redeemView_->calls.clear();
  presenter->eventUpdateVouchersQuery("a", true);
  EXPECT_EQ(redeemView_->calls, std::vector<std::string>{"showActivityIndicator"});
  // The users are handed over before the indicator goes, so once this call is seen the list is
  // complete.
  waitForAnswer(0, "hideActivityIndicator");
  EXPECT_EQ(redeemView_->calls, (std::vector<std::string>{"showActivityIndicator", "showRedeemUsers a", "hideActivityIndicator"}));
  // Both lists run in step: the same index means the same customer.
  std::vector<std::string> names;
  std::vector<std::optional<std::string>> hashes;
  for (const auto& user : redeemView_->users) {
    names.push_back(user.formattedName());
    hashes.push_back(user.hashName());
  }
  // Same names, other hash: two customers; no hash: never the same customer.
  EXPECT_EQ(names, (std::vector<std::string>{"Aiko Tanaka", "Ana", "Ana", "Maria Lopez", "Maria Lopez", "Oneal"}));
  // The list is ordered by the shown name, and equal names keep the order of the answer: BDB-1002
  // with k2 came before BDB-1001 with k1.
  EXPECT_EQ(hashes[0], "k4");
  EXPECT_EQ(hashes[3], "k2");  // the first voucher of a customer names it
  EXPECT_EQ(hashes[4], "k1");
  // Finding customers tracks no result yet; that happens when one of them is chosen.
  EXPECT_TRUE(labels("RBN_RESULT").empty());

  // Names without hash carried by two addresses: the e-mail screen.
  presenter->eventValidateWithFirstName("Ana", std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(labels("RBN_RESULT"), std::vector<std::string>{"DUPLICATE_NAME"});
  // The cast gives null for any other kind of screen, so the next line checks which screen was
  // pushed as well as that there is one.
  auto emailScreen = std::dynamic_pointer_cast<FakeVerifyEmailView>(topScreen());
  ASSERT_TRUE(emailScreen);
  EXPECT_EQ(emailScreen->emails, (std::vector<std::string>{"n***@example.com", "o***@example.com"}));
  EXPECT_EQ(emailScreen->firstName, "Ana");
  EXPECT_EQ(emailScreen->lastName, std::nullopt);
  EXPECT_EQ(emailScreen->hashName, std::nullopt);
  EXPECT_EQ(emailScreen->modulePresenter(), presenter);
  EXPECT_EQ(redeemView_->calls.back(), "hideProgress");
  // With the customer still unclear, no attempt is tracked. The label comes below, once a choice
  // leads to one address.
  EXPECT_EQ(labels("RBN_ATTEMPT"), std::vector<std::string>{});
  emailScreen->navigationController()->popViewController(false);

  // One of two customers named Maria Lopez: hers alone go on, at once (one address).
  presenter->eventValidateWithFirstName("Maria", "Lopez", std::nullopt, std::string("k1"));
  // No wait is needed: the vouchers are held from the search, so the choice pushes the validated
  // module within the call.
  auto validated = presenterOf(pushedValidatedView());
  ASSERT_TRUE(validated);
  ASSERT_EQ(validated->voucherIds().size(), 1u);
  auto hit = KVVoucherSearch::managedObjectWithLocalIdentifier(validated->voucherIds()[0]);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->code(), "BDB-1001-REDM");
  EXPECT_EQ(labels("RBN_ATTEMPT"), std::vector<std::string>{"MATCH_FIRST_NAME"});
  // The events are not cleared between the choices, so the label from Ana is still in front.
  EXPECT_EQ(labels("RBN_RESULT"), (std::vector<std::string>{"DUPLICATE_NAME", "MULTIPLE_DEALS"}));

  // Two vouchers of one customer go on together.
  validated->delegate()->didCancelRedemption();
  presenter->eventValidateWithFirstName("Aiko", "Tanaka", std::nullopt, std::string("k4"));
  validated = presenterOf(pushedValidatedView());
  ASSERT_TRUE(validated);
  // BDB-1004 and BDB-1005, which share k4 and the e-mail address.
  EXPECT_EQ(validated->voucherIds().size(), 2u);
}

// The retry must repeat the same query by itself: the recovery gets no text, yet the users arrive
// for lopez.
TEST_F(MTRedeemPresenterTest, AFailedSearchShowsItsErrorAndRetries) {
  logInOwner();
  auto presenter = openRedeemModule();
  sandbox().script("GET", kPresenterSearch, sandbox::Fault::withStatus(500));
  presenter->eventUpdateVouchersQuery("lopez", true);
  waitForAnswer(0, "showError 263");
  EXPECT_EQ(redeemView_->calls, (std::vector<std::string>{"showActivityIndicator", "hideActivityIndicator", "showError 263"}));
  ASSERT_TRUE(redeemView_->errors.back().attemptRecovery(0));
  // The failed search left three calls, at 0 to 2, so the retry's calls start at 3. The first of
  // them is already showRedeemUsers: the retry does not show the indicator again.
  waitForAnswer(3, "hideActivityIndicator");
  EXPECT_EQ(redeemView_->calls.at(3), "showRedeemUsers lopez");
  ASSERT_EQ(redeemView_->users.size(), 1u);
  EXPECT_EQ(redeemView_->users[0].formattedName(), "Maria Lopez");
}

TEST_F(MTRedeemPresenterTest, DemoCodesGoThroughTheModuleWithoutARequest) {
  logInOwner();
  // A demo code is answered after a delay, and with the manual clock the test decides when that
  // time passes.
  foundation::RunLoop::main().useManualClock();
  auto presenter = openRedeemModule();
  sandbox().clearRequests();
  presenter->eventValidateMainCode(KVVoucher::demoCodes()[2]);
  foundation::RunLoop::main().advance(0.5);
  // Still nothing after 0.5 s; the module opens by the time 1 s has passed. This holds the delay
  // between the two.
  EXPECT_FALSE(pushedValidatedView());
  foundation::RunLoop::main().advance(0.5);
  auto validatedView = pushedValidatedView();
  ASSERT_TRUE(validatedView);
  // The vouchers reach the view on this event, as when the screen appears; before it, shown has
  // nothing to check.
  presenterOf(validatedView)->eventUpdateView();
  ASSERT_EQ(validatedView->shown.size(), 1u);
  EXPECT_EQ(validatedView->shown[0].status(), MTValidatedDO::kStatusExpired);
  EXPECT_EQ(labels("VALIDATE_RESULT"), std::vector<std::string>{"EXPIRED"});
  EXPECT_EQ(clientRequestCount(), 0u);
}

}  // namespace
