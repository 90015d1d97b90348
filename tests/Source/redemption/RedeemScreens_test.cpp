/*
 * Drives the redeem container, its code screen and its name search the way a user does, by typing,
 * tapping and choosing alert actions, and checks what is shown, which events are tracked and which
 * requests reach the sandbox. Each of the three suites runs on the phone and on the tablet. A test
 * first logs in and stores the mode, opens the module, then acts on the child it finds. Work
 * already queued is run with settle, while answer is given the condition that a reply should bring
 * about.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/redemption/Redeem/MTRedeemCodeViewController.h"
#include "Source/redemption/Redeem/MTRedeemNameViewController.h"
#include "Source/redemption/Redeem/MTRedeemUserCell.h"
#include "Source/redemption/Redeem/MTVerifyEmailViewController.h"
#include "Source/redemption/Validated/MTValidatedViewController.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "tests/Source/redemption/RedeemScreensTestSupport.h"

namespace {

// Fills in only the failure reason, which is the text the screens show under their field.
MTAbstractError::UserInfo failureReason(std::string text) {
  MTAbstractError::UserInfo info;
  info.localizedFailureReason = std::move(text);
  return info;
}

using Camera = services::CameraAuthorizationStatus;

// Serves both to script the reply to a search and to pick the searches out of the recorded
// requests.
constexpr const char* kScreensSearch = "v2/merchants/10001/vouchers/search";

// Adds nothing to the fixture; a type of its own gives the container tests a suite that is
// instantiated separately.
class RedeemContainerTest : public RedeemScreensTest {};

TEST_P(RedeemContainerTest, SegmentsAndTheDefaultOptionWithOneModeEvent) {
  struct Case {
    const char* name;
    bool byName;
    long storedMode;  // 1 scan, 2 code, 3 name
    Camera camera;
    std::vector<std::string> titles;
    // 105 for each segment: three segments give 315, two give 210.
    double width;
    // An index into titles, so the code option is 1 when the name option stands before it and 0
    // when it does not.
    int selected;
    const char* child;  // "code", "name", "scan"
    const char* label;
  };
  const std::string name = KVLocalizedString("redemption_redemption_by_name");
  const std::string code = KVLocalizedString("redemption_redemption_by_code");
  const std::string scan = KVLocalizedString("redemption_redemption_by_scan");
  // The camera is authorized in each case that shows the scan option, whether on opening or by the
  // later tap. Without access the container would put up an alert and have no child to check. The
  // first two cases show that code and name open with the camera question still undecided.
  const Case cases[] = {
      {"code stored", true, 2, Camera::NotDetermined, {name, code, scan}, 315, 1, "code", "TO_CODE"},
      {"name stored", true, 3, Camera::NotDetermined, {name, code, scan}, 315, 0, "name", "TO_NAME"},
      {"scan stored", true, 1, Camera::Authorized, {name, code, scan}, 315, 2, "scan", "TO_SCAN"},
      // Without the by-name permission a stored name mode opens the scan option.
      {"name without permission", false, 3, Camera::Authorized, {code, scan}, 210, 1, "scan", "TO_SCAN"},
      {"code without permission", false, 2, Camera::Authorized, {code, scan}, 210, 0, "code", "TO_CODE"},
  };
  logInOwner();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The login is made once, before the loop; each case only switches the permission on the same
    // user.
    configuration_->appUser()->merchantLogin()->setByNameEnabled(c.byName);
    KVBasicStore::setNilNumber(c.storedMode, kLastRedemptionMode);
    services::CameraAuthorization::shared().setStatus(c.camera);
    // Events of the previous case would otherwise upset the checks on the first event and on the
    // exact list.
    ga_->events.clear();
    int started = 0;
    // Observing starts before the module opens, since the notification is posted during the
    // opening. The block holds a reference to a local of this pass, so the observer has to be
    // removed before the pass ends.
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, MTRedemptionFlowStrated, [&started](const foundation::Notification&) { ++started; });
    openRedeem();
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(started, 1);
    auto segments = container_->segmentedControl();
    std::vector<std::string> titles;
    for (int i = 0; i < segments->numberOfSegments(); ++i) titles.push_back(segments->titleForSegment(i));
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(segments->segmentAccessibilityLabel(0), c.byName ? "redemption_name" : "redemption_code");
    if (c.byName) {
      EXPECT_EQ(segments->segmentAccessibilityLabel(1), "redemption_code");
    }
    EXPECT_DOUBLE_EQ(segments->frame().width(), c.width);
    EXPECT_EQ(segments->selectedSegmentIndex(), c.selected);
    EXPECT_EQ(container_->title(), KVLocalizedString("redemption_redemption_title"));
    // The child is told by its type, and "none" makes a missing child readable in the failure
    // message.
    const std::string shown = child<MTRedeemCodeViewController>()   ? "code"
                              : child<MTRedeemNameViewController>() ? "name"
                              : child<ScanScreenStandIn>()          ? "scan"
                                                                    : "none";
    EXPECT_EQ(shown, c.child);
    // The mode event comes before whatever else the opening tracks, and the next check shows that
    // it is sent once, with no value.
    EXPECT_EQ(ga_->events.front().action, "MODE_CLICK");
    EXPECT_EQ(events("MODE_CLICK"), (std::vector<TrackedEvent>{{"REDEMPTION", "MODE_CLICK", std::string(c.label), std::nullopt}}));
    EXPECT_EQ(container_->incompatibleFloatingActionButtonOptions(), std::vector<std::string>{"but_redeem"});
    EXPECT_FALSE(container_->prefersFloatingActionViewHidden());

    // A tap on another segment: one more event, the other child.
    const int other = c.selected == 0 ? 1 : 0;
    // The tap goes to segment 0, or to 1 when 0 is already selected, so it is a real change in
    // each case. In the last case that is the scan option, which is why its camera is authorized.
    segments->tapSegment(other);
    settle();
    EXPECT_EQ(events("MODE_CLICK").size(), 2u);
    EXPECT_NE(container_->currentViewController(), nullptr);
    snapshot(std::string("container-") + c.child);

    int exited = 0;
    // Added only now, so that the count covers the dismissal and nothing earlier.
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, MTRedemptionFlowExited, [&exited](const foundation::Notification&) { ++exited; });
    container_->navigationController()->dismiss(false);
    settle();
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(exited, 1);
    // The fixture lets go of the closed module before the next case opens its own.
    container_.reset();
    presenter_.reset();
    settle();
  }
}

TEST_P(RedeemContainerTest, ScanWithoutCameraAccessAsksFromTheContainerAndShowsNoChild) {
  logInOwner();
  configuration_->appUser()->merchantLogin()->setByNameEnabled(true);
  KVBasicStore::setNilNumber(1, kLastRedemptionMode);
  // Undecided rather than denied: the user has not been asked yet.
  services::CameraAuthorization::shared().setStatus(Camera::NotDetermined);
  openRedeem();
  // The camera error has a recovery: the container's alert, no child yet.
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  // The scan option is selected but its screen is not created while access is missing.
  EXPECT_FALSE(container_->currentViewController());
  // Choosing the option is tracked even though it could not open.
  EXPECT_EQ(labels("MODE_CLICK"), std::vector<std::string>{"TO_SCAN"});
  snapshot("container-camera-alert");
  // The typed zero picks the action by its position; other tests pass the action's title instead.
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
  settle();
  // Picking another option shows its child.
  const int codeIndex = 1;
  // Name, code and scan are on offer here, so index 1 is the code.
  container_->segmentedControl()->tapSegment(codeIndex);
  settle();
  EXPECT_TRUE(child<MTRedeemCodeViewController>());
}

// On a machine without a camera the module opens on the code, with nothing said of the camera,
// whatever was stored; the scan option still tells why it shows nothing. With a camera a stored
// or first scan opens the scanner.
TEST_P(RedeemContainerTest, WithoutACameraItOpensOnTheCodeWithACameraOnTheScanner) {
  logInOwner();
  configuration_->appUser()->merchantLogin()->setByNameEnabled(true);
  auto& camera = services::CameraAuthorization::shared();
  // Four openings in all: with and without a camera, each with nothing stored and with the scan
  // mode stored.
  for (const bool present : {false, true}) {
    for (const std::optional<double> stored : {std::optional<double>(), std::optional<double>(1)}) {
      SCOPED_TRACE(std::string(present ? "camera" : "no camera") + (stored ? ", scan stored" : ", nothing stored"));
      // The probe is kept after this pass of the loop, so it takes present by value and not by
      // reference.
      camera.setDeviceProbe([present] { return present; });
      camera.setAccessProbe([present] { return present; });
      // An optional without a value removes the stored mode, as for a user who has not redeemed
      // before.
      KVBasicStore::setNilNumber(stored, kLastRedemptionMode);
      openRedeem();
      if (present) {
        EXPECT_TRUE(child<ScanScreenStandIn>());
        // With a camera the scan option is chosen in both passes, so it is also the default when
        // no mode is stored.
        EXPECT_EQ(container_->segmentedControl()->selectedSegmentIndex(), 2);
      } else {
        // Checked before the scan option is tapped: opening on the code must be silent, and only
        // an explicit tap may bring up the alert.
        EXPECT_FALSE(ui::Interaction::visibleAlert());
        EXPECT_TRUE(child<MTRedeemCodeViewController>());
        EXPECT_EQ(container_->segmentedControl()->selectedSegmentIndex(), 1);
        snapshot("container-no-camera");
        container_->segmentedControl()->tapSegment(2);
        settle();
        auto alert = ui::Interaction::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), KVLocalizedString("redemption_scan_no_camera_title"));
        // The alert has to be answered before the module can be dismissed for the next pass.
        ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
        settle();
      }
      container_->navigationController()->dismiss(false);
      settle();
      container_.reset();
      presenter_.reset();
      settle();
    }
  }
}

// The presenter's view calls arrive at the container, which either handles them itself or passes
// them to the child. An error with recovery options needs an answer from the user, so it becomes
// an alert; one without them goes to the child.
TEST_P(RedeemContainerTest, ErrorsWithARecoveryGoToTheContainerOthersToTheChild) {
  logInOwner();
  configuration_->appUser()->merchantLogin()->setByNameEnabled(true);
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  openRedeem();
  // Kept for the whole test, so the inline error can be read from the very child that was on show.
  auto code = child<MTRedeemCodeViewController>();
  ASSERT_TRUE(code);
  // No recovery: inline under the field, no alert.
  container_->showError(MTAbstractError::errorWithCode(259, nullptr, std::nullopt, nullptr,
                                                       failureReason("Nope")));
  settle();
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  EXPECT_FALSE(code->errorLabel()->isHidden());
  EXPECT_EQ(code->errorLabel()->text(), "Nope");
  // With a recovery (the duplicate-code prompt): the container's alert.
  bool recovered = false;
  // The block reports success through its last argument. It runs while the action is being chosen,
  // so the flag can be checked right after, without settling.
  auto attempter = MTRecoveryAttempter::attempterWithBlock([&recovered](const MTAbstractError&, long, bool& did) {
    recovered = true;
    did = true;
  });
  container_->showError(MTAbstractError::errorWithCode(260, nullptr, std::vector<std::string>{"Continue"}, attempter,
                                                       failureReason("Which?")));
  settle();
  ASSERT_TRUE(ui::Interaction::visibleAlert());
  // Chosen by title, which shows that the recovery option given to the error became the alert's
  // action.
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::string("Continue")));
  EXPECT_TRUE(recovered);

  // Calls the child does not answer are dropped: the scan stand-in has no user list.
  services::CameraAuthorization::shared().setStatus(Camera::Authorized);
  // The camera was authorized first; otherwise this tap would end in the camera alert and there
  // would be no scan child.
  container_->segmentedControl()->tapSegment(2);
  settle();
  auto scan = child<ScanScreenStandIn>();
  ASSERT_TRUE(scan);
  // The container gives its own presenter to the child, so both talk to the same one.
  EXPECT_EQ(scan->modulePresenter(), presenter_);
  container_->showRedeemUsers({}, "x");
  container_->showActivityIndicator();
  container_->showSuccessMessage();
  // The exact list shows two things: the user list left no trace, and the calls after it still
  // arrived, in order.
  EXPECT_EQ(scan->calls, (std::vector<std::string>{"showActivityIndicator", "showSuccessMessage"}));
}

TEST_P(RedeemContainerTest, TheAutoRedeemWarningIsAnAlert) {
  logInOwner();
  // The code mode needs no camera, so no camera alert can be mistaken for the warning.
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  openRedeem();
  container_->showAutoRedeemWarning();
  settle();
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), KVLocalizedString("redemption_auto_redeem_message_header_us"));
  EXPECT_EQ(alert->message(), KVLocalizedString("redemption_auto_redeem_message_us"));
  // Finding the action by its title also checks that the alert offers to dismiss it.
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
}

// A parameterised test does not run until its suite is instantiated. With these two values each
// one runs twice, with names ending in Phone and Tablet.
INSTANTIATE_TEST_SUITE_P(Idioms, RedeemContainerTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomLabel);

// --- the code screen

class RedeemCodeScreenTest : public RedeemScreensTest {
 protected:
  std::shared_ptr<MTRedeemCodeViewController> openCode() {
    logInOwner();
    // Puts the name option at index 0 and the code at index 1, which the taps in these tests rely
    // on.
    configuration_->appUser()->merchantLogin()->setByNameEnabled(true);
    KVBasicStore::setNilNumber(2, kLastRedemptionMode);
    // Removes an earlier keyboard choice, so the screen has to fall back on its default.
    KVBasicStore::setNilNumber(std::optional<double>(), kLastRedemptionKeyboard);
    openRedeem();
    auto code = child<MTRedeemCodeViewController>();
    EXPECT_TRUE(code);
    return code;
  }
};

TEST_P(RedeemCodeScreenTest, TheButtonNeedsACharacterAndTheReturnKeyFollowsIt) {
  auto code = openCode();
  ASSERT_TRUE(code);
  // Opened with the keyboard up: the number pad on the US back end without a stored choice.
  EXPECT_TRUE(code->codeTextField()->isFirstResponder());
  // The keyboard type comes from the fallback here, because openCode removed the stored choice.
  EXPECT_EQ(code->codeTextField()->keyboardType(), ui::KeyboardType::NumberPad);
  EXPECT_FALSE(code->validateButton()->isEnabled());
  EXPECT_TRUE(code->errorLabel()->isHidden());
  EXPECT_TRUE(code->activityIndicator()->isHidden());
  // Focused: the placeholder above the field, the line green.
  EXPECT_DOUBLE_EQ(code->placeholderBottomConstraint(), code->codeTextField()->frame().height() + 17);
  EXPECT_EQ(code->bottomLineView()->backgroundColor(), UIColorMerchant::MTKolvaneGreenColor());
  snapshot("code-empty");

  // Opening the module may have sent requests of its own; only those after this point count.
  sandbox().clearRequests();
  ASSERT_TRUE(ui::Interaction::pressReturn());
  settle();
  // The return key goes around the disabled button, so it needs the same rule: an empty field
  // makes no attempt, which means neither an event nor a request.
  EXPECT_TRUE(labels("CODE_ATTEMPT").empty());
  EXPECT_EQ(clientRequestCount(), 0u);

  ASSERT_TRUE(ui::Interaction::type("B"));
  // The button follows the text at each edit: one character enables it, deleting that character
  // disables it again.
  EXPECT_TRUE(code->validateButton()->isEnabled());
  ASSERT_TRUE(ui::Interaction::deleteBackward());
  EXPECT_FALSE(code->validateButton()->isEnabled());
  // A tap on the disabled button does nothing either.
  ui::Interaction::tap(code->validateButton());
  EXPECT_TRUE(labels("CODE_ATTEMPT").empty());

  // A stored choice of the full keyboard is used the next time the screen appears.
  KVBasicStore::setNilNumber(1, kLastRedemptionKeyboard);
  // The stored keyboard is read when the screen appears, so the test leaves for the name option
  // and comes back.
  container_->segmentedControl()->tapSegment(0);
  settle();
  container_->segmentedControl()->tapSegment(1);
  settle();
  // Asked for again, since the container may show another object after the switch.
  code = child<MTRedeemCodeViewController>();
  ASSERT_TRUE(code);
  EXPECT_EQ(code->codeTextField()->keyboardType(), ui::KeyboardType::Default);
}

TEST_P(RedeemCodeScreenTest, AnUnknownCodeShowsInlineInOrangeUntilTypingAgain) {
  auto code = openCode();
  ASSERT_TRUE(code);
  // The text goes to the field that has the focus, which the code screen takes by itself on
  // opening.
  ASSERT_TRUE(ui::Interaction::type("NOSUCH-1"));
  ASSERT_TRUE(ui::Interaction::tap(code->validateButton()));
  // The attempt is tracked at the tap, before the reply; it carries no label.
  EXPECT_EQ(labels("CODE_ATTEMPT"), std::vector<std::string>{"(none)"});
  // While the request runs: button and field disabled, the indicator shown.
  EXPECT_FALSE(code->validateButton()->isEnabled());
  // These states last only until the reply is handled, so they are checked before answer lets it
  // in.
  EXPECT_FALSE(code->codeTextField()->isEnabled());
  EXPECT_FALSE(code->activityIndicator()->isHidden());
  answer([&] { return !code->errorLabel()->isHidden(); });
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  // The unknown code is the user's to correct, so its message stays under the field instead of in
  // an alert.
  EXPECT_EQ(code->errorLabel()->text(), KVLocalizedString("general_error_general_error_code_does_not_exist"));
  EXPECT_EQ(code->errorLabel()->textColor(), UIColorMerchant::MTOrangeColor());
  EXPECT_EQ(code->bottomLineView()->backgroundColor(), UIColorMerchant::MTOrangeColor());
  EXPECT_EQ(code->placeholderLabel()->textColor(), UIColorMerchant::MTOrangeColor());
  EXPECT_TRUE(code->activityIndicator()->isHidden());
  // Enabled again with the rejected text still in the field, so the user can retry or correct it.
  EXPECT_TRUE(code->validateButton()->isEnabled());
  snapshot("code-error");

  // The field was disabled during the request, so it is given the focus again before typing.
  ASSERT_TRUE(code->codeTextField()->becomeFirstResponder());
  ASSERT_TRUE(ui::Interaction::type("X"));
  settle();
  EXPECT_TRUE(code->errorLabel()->isHidden());
  EXPECT_EQ(code->bottomLineView()->backgroundColor(), UIColorMerchant::MTKolvaneGreenColor());
}

TEST_P(RedeemCodeScreenTest, ACodeWithAControlCharacterShowsTheInvalidCodeMessage) {
  auto code = openCode();
  ASSERT_TRUE(code);
  sandbox().clearRequests();
  ASSERT_TRUE(ui::Interaction::type("BDB-1001"));
  // The dash ends the hex escape, so the field holds BDB-1001, one bell character and -REDM: the
  // valid code of the next test with a control character inside it.
  ASSERT_TRUE(ui::Interaction::type("\x07-REDM"));
  ASSERT_TRUE(ui::Interaction::pressReturn());
  answer([&] { return !code->errorLabel()->isHidden(); });
  EXPECT_EQ(code->errorLabel()->text(), KVLocalizedString("general_error_general_error_code_does_not_exist"));
  // The result is tracked like that of an unknown code, although the back end was not asked.
  EXPECT_EQ(labels("VALIDATE_RESULT"), std::vector<std::string>{"NOT_FOUND"});
  // The code is turned down on the device, before a request is made.
  EXPECT_EQ(clientRequestCount(), 0u);
}

TEST_P(RedeemCodeScreenTest, AValidCodeOpensTheValidatedScreenAndARedemptionShowsTheBanner) {
  auto code = openCode();
  ASSERT_TRUE(code);
  ASSERT_TRUE(ui::Interaction::type("BDB-1001-REDM"));
  ASSERT_TRUE(ui::Interaction::pressReturn());
  // The validated screen is pushed only once the reply is in, so the top of the stack tells when
  // to go on.
  answer([&] { return std::dynamic_pointer_cast<MTValidatedViewController>(topScreen()) != nullptr; });
  auto validated = std::dynamic_pointer_cast<MTValidatedViewController>(topScreen());
  ASSERT_TRUE(validated);
  // Stops the test here if the list is empty, because the next lines read its first element.
  ASSERT_EQ(validated->results().size(), 1u);
  EXPECT_EQ(validated->results()[0].mainCode(), "BDB-1001-REDM");

  // The redemption ends: back on the code screen, with the banner, emptied.
  presenter_->didRedeemVoucher(validated->results()[0].identifier());
  // The presenter was told directly that the voucher is redeemed, in place of going through the
  // validated screen. Settling lets it go back to the container.
  settle();
  EXPECT_EQ(topScreen(), container_);
  EXPECT_FALSE(code->topMessageView()->isHidden());
  EXPECT_EQ(code->topMessageLabel()->text(), KVLocalizedString("redemption_redemption_success"));
  // Read from the child found at the start, so the same code screen was kept under the validated
  // one and emptied for the next customer.
  EXPECT_EQ(code->codeTextField()->text(), "");
  snapshot("code-banner");
  ASSERT_TRUE(code->codeTextField()->isFirstResponder());
  // The banner belongs to the last redemption and goes away with the first character of the next
  // code.
  ASSERT_TRUE(ui::Interaction::type("B"));
  EXPECT_TRUE(code->topMessageView()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Idioms, RedeemCodeScreenTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomLabel);

// --- the name search

class RedeemNameScreenTest : public RedeemScreensTest {
 protected:
  // Gives one entry for each search that carried a query, so the size of the list also tells how
  // many searches were sent.
  std::vector<std::string> searchedQueries() const {
    std::vector<std::string> queries;
    for (const auto& request : sandbox().requests("GET", kScreensSearch)) {
      for (const auto& [key, value] : request.query) {
        if (key == "query") queries.push_back(value);
      }
    }
    return queries;
  }
  std::vector<std::string> rowTexts(const std::shared_ptr<MTRedeemNameViewController>& name) {
    std::vector<std::string> rows;
    auto list = name->collectionView();
    for (int i = 0; i < list->numberOfItems(0); ++i) {
      auto cell = std::dynamic_pointer_cast<MTRedeemUserCell>(list->cellForItem(ui::IndexPath::forItem(i, 0)));
      // A list may have no cell for a row outside the visible part. The placeholder keeps one
      // entry per item, so positions still match the results.
      rows.push_back(cell ? cell->nameLabel()->text() : "(off screen)");
    }
    return rows;
  }
};

TEST_P(RedeemNameScreenTest, TypingSearchesAfterAPauseAndListsTheCustomers) {
  auto name = openName();
  ASSERT_TRUE(name);
  EXPECT_TRUE(name->nameTextField()->isFirstResponder());
  EXPECT_EQ(name->resultsIntroLabel()->text(), "MATCHING CUSTOMERS");
  snapshot("name-empty");
  // Drops whatever the opening sent, so the list of queries starts empty.
  sandbox().clearRequests();
  ASSERT_TRUE(ui::Interaction::type("lopez"));
  // Not yet: the search waits for a pause in typing; meanwhile the list says it is searching.
  foundation::RunLoop::main().advance(0.5);
  // Draining runs what has come due after half a second, so a search sent too early would be seen
  // by the next check.
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(searchedQueries().empty());
  EXPECT_EQ(name->noResultsLabel()->text(), KVLocalizedString("general_searching"));
  EXPECT_FALSE(name->noResultsLabel()->isHidden());
  // Makes 1.1 seconds since the last letter. The search is therefore due somewhere after 0.5 and
  // by 1.1 seconds.
  foundation::RunLoop::main().advance(0.6);
  answer([&] { return name->results().has_value(); });
  // One request for the whole word, not one for each of its five letters.
  EXPECT_EQ(searchedQueries(), std::vector<std::string>{"lopez"});
  // The text already changes from searching to no results while the label is hidden; only its
  // visibility tells whether the list is empty.
  EXPECT_EQ(name->noResultsLabel()->text(), KVLocalizedString("general_no_results_found"));
  ASSERT_FALSE(name->results()->empty());
  EXPECT_FALSE(name->collectionView()->isHidden());
  EXPECT_TRUE(name->noResultsLabel()->isHidden());
  EXPECT_EQ(rowTexts(name).front(), "Maria Lopez");
  snapshot("name-results");

  // No match: the list hides and the label says so.
  ASSERT_TRUE(name->nameTextField()->becomeFirstResponder());
  ASSERT_TRUE(ui::Interaction::type("qqq"));
  // The return key asks for the search at once, so the clock is not moved forward here.
  ASSERT_TRUE(ui::Interaction::pressReturn());
  answer([&] { return name->results().has_value(); });
  // No value means that no answer is in yet; a value holding an empty list means the search found
  // nobody.
  EXPECT_TRUE(name->results()->empty());
  EXPECT_TRUE(name->collectionView()->isHidden());
  EXPECT_FALSE(name->noResultsLabel()->isHidden());
  // Return also ends editing when there is text to search for.
  EXPECT_FALSE(name->nameTextField()->isFirstResponder());
}

TEST_P(RedeemNameScreenTest, DropOffEventsCountTheLongestText) {
  auto name = openName();
  ASSERT_TRUE(name);
  ASSERT_TRUE(ui::Interaction::type("mar"));
  ASSERT_TRUE(ui::Interaction::deleteBackward(1));
  ASSERT_TRUE(ui::Interaction::type("ia"));
  // The field went from mar (3) to ma (2) to maia (4). The mark keeps the greatest length reached,
  // not the number of keys pressed, which would be 5.
  EXPECT_EQ(name->searchTermLengthWatermark(), 4u);
  ASSERT_TRUE(ui::Interaction::deleteBackward(4));
  // Emptying the field reports the mark as CLEAR with the value 4 and sets it back to 0.
  EXPECT_EQ(events("RBN_DROP_OFF"), (std::vector<TrackedEvent>{{"REDEMPTION", "RBN_DROP_OFF", std::string("CLEAR"), 4}}));
  EXPECT_EQ(name->searchTermLengthWatermark(), 0u);
  // Nothing is left to delete, so there must be no second event; the call's own result does not
  // matter.
  ui::Interaction::deleteBackward(1);
  EXPECT_EQ(events("RBN_DROP_OFF").size(), 1u);
  // The return key is refused for an empty field.
  EXPECT_TRUE(ui::Interaction::pressReturn());
  // The focus stays in the field, unlike after a return with text in it.
  EXPECT_TRUE(name->nameTextField()->isFirstResponder());

  ASSERT_TRUE(ui::Interaction::type("ab"));
  container_->segmentedControl()->tapSegment(1);  // by code
  settle();
  // The value is 2, for ab: the mark of 4 was already reported and does not count again.
  EXPECT_EQ(events("RBN_DROP_OFF").back(), (TrackedEvent{"REDEMPTION", "RBN_DROP_OFF", std::string("MODE_SWITCH"), 2}));
  EXPECT_TRUE(child<MTRedeemCodeViewController>());
}

TEST_P(RedeemNameScreenTest, ChoosingACustomerHandsOverOnlyThatCustomersVouchers) {
  auto name = openName();
  ASSERT_TRUE(name);
  // Five vouchers make four rows. The two with key k1 share a row and k2 has its own, though both
  // have the same name; the two without a key stay separate rows.
  sandbox().script("GET", kScreensSearch, sandbox::Fault::withStatus(200, R"({"vouchers":[
      {"redemptionCode":"BDB-1001-REDM","consumer":{"firstName":"Maria","lastName":"Lopez","maskedEmail":"m***@example.com","sameNameKey":"k1"}},
      {"redemptionCode":"BDB-1002-REDM","consumer":{"firstName":"Maria","lastName":"Lopez","maskedEmail":"m***@example.net","sameNameKey":"k2"}},
      {"redemptionCode":"BDB-3002-KEEP","consumer":{"firstName":"Maria","lastName":"Lopez","maskedEmail":"m***@example.com","sameNameKey":"k1"}},
      {"redemptionCode":"BDB-1003-REDM","consumer":{"firstName":"Ana","lastName":"Ruiz","maskedEmail":"n***@example.com"}},
      {"redemptionCode":"BDB-1004-REDM","consumer":{"firstName":"Ana","lastName":"Ruiz","maskedEmail":"r***@example.com"}}]})"));
  // The reply is scripted for the path whatever the query, so any text will do.
  ASSERT_TRUE(ui::Interaction::type("a"));
  ASSERT_TRUE(ui::Interaction::pressReturn());
  answer([&] { return name->results().has_value(); });
  // Stops the test on a wrong order, because the rows are tapped by index below.
  ASSERT_EQ(rowTexts(name), (std::vector<std::string>{"Ana Ruiz", "Ana Ruiz", "Maria Lopez", "Maria Lopez"}));
  // The first Maria Lopez row is the customer k1 (sorted by name, then as found).
  const auto users = *name->results();
  // Row and result share the same index, so this makes sure that the tap below lands on the
  // customer with key k1.
  ASSERT_EQ(users[2].hashName(), "k1");
  ASSERT_TRUE(ui::Interaction::tap(name->collectionView()->cellForItem(ui::IndexPath::forItem(2, 0))));
  answer([&] { return std::dynamic_pointer_cast<MTValidatedViewController>(topScreen()) != nullptr; });
  auto validated = std::dynamic_pointer_cast<MTValidatedViewController>(topScreen());
  ASSERT_TRUE(validated);
  // The screen can be on top before its vouchers are loaded, so they are waited for separately.
  answer([&] { return validated->results().size() == 2; });
  std::vector<std::string> codes;
  for (const auto& voucher : validated->results()) codes.push_back(voucher.mainCode().value_or(""));
  // The order in which the vouchers arrive is not part of this test.
  std::sort(codes.begin(), codes.end());
  // BDB-1002-REDM is left out: the name is the same, but its key is k2.
  EXPECT_EQ(codes, (std::vector<std::string>{"BDB-1001-REDM", "BDB-3002-KEEP"}));

  // Back, and the customer without hash whose vouchers carry two addresses: the e-mail screen.
  validated->navigationController()->popViewController(false);
  settle();
  // Row 0 is the first of the two without a key. The name alone cannot tell whether they are one
  // person, so both addresses are offered.
  ASSERT_TRUE(ui::Interaction::tap(name->collectionView()->cellForItem(ui::IndexPath::forItem(0, 0))));
  settle();
  auto emails = std::dynamic_pointer_cast<MTVerifyEmailViewController>(topScreen());
  ASSERT_TRUE(emails);
  EXPECT_EQ(emails->results(), (std::vector<std::string>{"n***@example.com", "r***@example.com"}));
  EXPECT_EQ(emails->titleLabel()->text(),
            KVLocalizedString("redemption_several_emails") + " 'Ana Ruiz'");
  EXPECT_EQ(emails->resultsIntroLabel()->text(),
            KVLocalizedUppercase(KVLocalizedString("redemption_verify_email")));
  snapshot("verify-email");
  // Row 1 is the address beginning with r, which belongs to BDB-1004-REDM alone.
  ASSERT_TRUE(ui::Interaction::tap(emails->collectionView()->cellForItem(ui::IndexPath::forItem(1, 0))));
  EXPECT_EQ(labels("BY_NAME_DUPLICATION_CLICK"), std::vector<std::string>{"(none)"});
  answer([&] { return std::dynamic_pointer_cast<MTValidatedViewController>(topScreen()) != nullptr; });
  validated = std::dynamic_pointer_cast<MTValidatedViewController>(topScreen());
  ASSERT_TRUE(validated);
  answer([&] { return validated->results().size() == 1; });
  EXPECT_EQ(validated->results()[0].mainCode(), "BDB-1004-REDM");
}

// The ring the keys put on a found name, and on an e-mail address of the next screen, lies in
// the row's edge and leaves the text as it was: the pixels under the start of the text are
// those of the row without the focus.
TEST_P(RedeemNameScreenTest, TheRingOnANameOrAnAddressLeavesItsTextAsItWas) {
  using ui::Interaction;
  auto name = openName();
  ASSERT_TRUE(name);
  // The same name without a key and with two addresses, so choosing the row leads on to the
  // address screen and one test covers both lists.
  sandbox().script("GET", kScreensSearch, sandbox::Fault::withStatus(200, R"({"vouchers":[
      {"redemptionCode":"BDB-1003-REDM","consumer":{"firstName":"Maria","lastName":"Lopez","maskedEmail":"m***@example.com"}},
      {"redemptionCode":"BDB-1004-REDM","consumer":{"firstName":"Maria","lastName":"Lopez","maskedEmail":"r***@example.com"}}]})"));
  ASSERT_TRUE(Interaction::typeKeys("lopez"));
  ASSERT_TRUE(Interaction::pressKey(ui::Key::Return));
  answer([&] { return name->results().has_value(); });
  settle();
  // What focus changes under the start of the row's text.
  auto textUnchanged = [&](const std::shared_ptr<MTRedeemUserCell>& row) {
    // Pending layout is done before the first picture, so that the focus is the only difference
    // between the two.
    Interaction::layout();
    const auto before = ui::Renderer::render(*window_, 1);
    EXPECT_TRUE(ui::Application::shared().keyFocus().focus(row));
    EXPECT_TRUE(ui::Application::shared().keyFocus().showsRing(*row));
    const auto after = ui::Renderer::render(*window_, 1);
    // Turned into window coordinates, because the pictures are of the whole window; at scale 1 a
    // point is a pixel.
    const ui::Rect text = row->nameLabel()->convertRectTo(row->nameLabel()->bounds(), window_.get());
    int changed = 0;
    // Looks at 16 rows around the middle of the text and 30 columns from its start. With the
    // middle at 100 these are rows 92 to 107.
    for (int y = static_cast<int>(text.midY()) - 8; y < static_cast<int>(text.midY()) + 8; ++y) {
      for (int x = static_cast<int>(text.minX()); x < static_cast<int>(text.minX()) + 30; ++x) {
        const auto a = before->pixelAt(x, y), b = after->pixelAt(x, y);
        // The three channel differences are added up, and up to 0.03 is tolerated. Differences of
        // 0.01, 0.01 and 0 pass; 0.02, 0.02 and 0 count as a change.
        if (std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 0.03) ++changed;
      }
    }
    // The ring still shows, in the row's edge.
    const ui::Rect edge = row->convertRectTo(row->bounds(), window_.get());
    // Samples a pixel just inside the left edge, halfway down. With the edge at 20 that is column
    // 21.
    const auto ring = after->pixelAt(static_cast<int>(edge.minX() + 1.5), static_cast<int>(edge.midY()));
    const auto plain = before->pixelAt(static_cast<int>(edge.minX() + 1.5), static_cast<int>(edge.midY()));
    // Without this check the text test would also pass if no ring were drawn at all.
    EXPECT_GT(std::abs(ring.red - plain.red) + std::abs(ring.green - plain.green) + std::abs(ring.blue - plain.blue), 0.1);
    return changed;
  };
  auto found = std::dynamic_pointer_cast<MTRedeemUserCell>(name->collectionView()->cellForItem(ui::IndexPath::forItem(0, 0)));
  ASSERT_TRUE(found);
  EXPECT_EQ(textUnchanged(found), 0) << "the name's first letters";
  // The focus is still on the row from the check above, so the return key opens that row.
  ASSERT_TRUE(Interaction::pressKey(ui::Key::Return));
  settle();
  auto emails = std::dynamic_pointer_cast<MTVerifyEmailViewController>(topScreen());
  ASSERT_TRUE(emails);
  auto address = std::dynamic_pointer_cast<MTRedeemUserCell>(emails->collectionView()->cellForItem(ui::IndexPath::forItem(0, 0)));
  ASSERT_TRUE(address);
  EXPECT_EQ(textUnchanged(address), 0) << "the address's first letters";
  // Its margins are as before: the text lines up with the title above the list.
  const double textLeft = address->nameLabel()->convertRectTo(address->nameLabel()->bounds(), window_.get()).minX();
  // The cell and the title have different parents, so their left edges can only be compared in
  // window coordinates.
  EXPECT_DOUBLE_EQ(textLeft, emails->resultsIntroLabel()->convertRectTo(emails->resultsIntroLabel()->bounds(), window_.get()).minX());
}

TEST_P(RedeemNameScreenTest, ASearchErrorShowsUnderTheFieldAndTheBannerStartsOver) {
  auto name = openName();
  ASSERT_TRUE(name);
  // Goes straight to the name screen, so the container's choice between alert and child plays no
  // part.
  name->showError(MTAbstractError::errorWithCode(263, nullptr, std::nullopt, nullptr,
                                                 failureReason("Try again")));
  settle();
  EXPECT_FALSE(name->errorLabel()->isHidden());
  EXPECT_EQ(name->errorLabel()->text(), "Try again");
  EXPECT_EQ(name->bottomLineView()->backgroundColor(), UIColorMerchant::MTOrangeColor());
  ASSERT_TRUE(ui::Interaction::type("a"));
  settle();
  // Typing takes back the message and the orange line together, as on the code screen.
  EXPECT_TRUE(name->errorLabel()->isHidden());
  EXPECT_EQ(name->bottomLineView()->backgroundColor(), UIColorMerchant::MTKolvaneGreenColor());

  name->showSuccessMessage();
  settle();
  EXPECT_FALSE(name->topMessageView()->isHidden());
  // A positive value means that the banner has moved in; its being visible would not show that.
  EXPECT_GT(name->topMessageViewBottomConstraint(), 0);
  snapshot("name-banner");
  // Shown again after a redemption: emptied and at rest.
  name->viewWillAppear(false);
  // The appearance call was made by hand, in place of leaving the screen and coming back.
  settle();
  EXPECT_EQ(name->nameTextField()->text(), "");
  // No value at all, so the screen is back to not having searched rather than to having found
  // nobody.
  EXPECT_FALSE(name->results());
  EXPECT_DOUBLE_EQ(name->placeholderBottomConstraint(), 0);
  // Beginning to edit hides the banner.
  name->nameTextField()->resignFirstResponder();
  // The focus was given up first; a field that already has it would not begin editing again, and
  // the banner would stay.
  ASSERT_TRUE(name->nameTextField()->becomeFirstResponder());
  settle();
  EXPECT_TRUE(name->topMessageView()->isHidden());
}

TEST_P(RedeemNameScreenTest, TheCloseButtonEndsTheModuleAfterTheDropOff) {
  auto name = openName();
  ASSERT_TRUE(name);
  // Leaves a mark of 3 unreported, which closing the module has to send.
  ASSERT_TRUE(ui::Interaction::type("abc"));
  int exited = 0;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, MTRedemptionFlowExited, [&exited](const foundation::Notification&) { ++exited; });
  // Both idioms carry the close button on the module's first screen.
  auto close = container_->navigationItem()->leftBarButtonItem();
  // Stops the test if there is no button, since the tap below needs one.
  ASSERT_TRUE(close);
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(close));
  settle();
  // The block refers to the local counter, so it is removed before the test ends.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  // Closing is tracked with the same label as a change of option, with the longest length, 3, as
  // its value.
  EXPECT_EQ(events("RBN_DROP_OFF"), (std::vector<TrackedEvent>{{"REDEMPTION", "RBN_DROP_OFF", std::string("MODE_SWITCH"), 3}}));
  // The module was presented on the root screen, so nothing may be left presented there.
  EXPECT_FALSE(root_->presentedViewController());
  EXPECT_EQ(exited, 1);
}

INSTANTIATE_TEST_SUITE_P(Idioms, RedeemNameScreenTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomLabel);

}  // namespace
