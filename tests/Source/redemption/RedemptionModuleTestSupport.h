/*
 * Lets tests drive the redemption presenters without real screens, by putting recording doubles
 * where the storyboards would supply views. The fixture's SetUp registers a factory for each
 * scene, so a presenter that asks for its view gets a double. What the presenter then calls is
 * kept as text in order, with the latest arguments in fields beside it. A test calls
 * openRedeemModule first, because topScreen and pushedValidatedView find their way through the
 * view it stores. Tracking is read back separately, through events and labels.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Redeem/MTRedeemPresenter.h"
#include "Source/redemption/Redeem/MTRedeemViewProtocol.h"
#include "Source/redemption/Redeem/MTVerifyEmailViewProtocol.h"
#include "Source/redemption/Validated/MTValidatedPresenter.h"
#include "Source/redemption/Validated/MTValidatedViewProtocol.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queues.h"
#include "platform/services/CameraAuthorization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/Source/redemption/RedemptionTestSupport.h"

// The redeem container as a test double: every call written down, in order.
class FakeRedeemView : public MTModuleViewController<MTRedeemPresenterProtocol>, public MTRedeemViewProtocol {
 public:
  void useViewSettings(const MTRedeemViewSettingsDO& settings) override {
    calls.push_back("useViewSettings");
    // The parameter hides the field of the same name, hence this->; the same holds for the users
    // and the e-mail fields below.
    this->settings = settings;
  }
  void showActivityIndicator() override { calls.push_back("showActivityIndicator"); }
  void hideActivityIndicator() override { calls.push_back("hideActivityIndicator"); }
  void showError(const MTAbstractError& error) override {
    // The text carries only the code, so an error with code 5 reads "showError 5"; the whole error
    // is kept in errors at the same time.
    calls.push_back("showError " + std::to_string(error.code()));
    errors.push_back(error);
  }
  void showSuccessMessage() override { calls.push_back("showSuccessMessage"); }
  void showRedeemUsers(const std::vector<MTRedeemUserDO>& users, const std::string& query) override {
    // The query is part of the text: a search for "brooks" reads "showRedeemUsers brooks", and an
    // empty query leaves the trailing space.
    calls.push_back("showRedeemUsers " + query);
    // Replaces the earlier users, so only the latest list can be inspected, while calls keeps a
    // line for every time.
    this->users = users;
  }
  void showProgress() override { calls.push_back("showProgress"); }
  void hideProgress() override { calls.push_back("hideProgress"); }
  void showAutoRedeemWarning() override { calls.push_back("showAutoRedeemWarning"); }
  void showScanRedeem() override { calls.push_back("showScanRedeem"); }
  void showCodeRedeem() override { calls.push_back("showCodeRedeem"); }
  void showNameRedeem() override { calls.push_back("showNameRedeem"); }

  // Compares the whole text, so "showError" does not match "showError 5". It says nothing of order
  // or number; compare calls itself for those.
  bool saw(const std::string& call) const {
    for (const auto& made : calls) {
      if (made == call) return true;
    }
    return false;
  }

  // Grows for the life of the view; a test interested only in later calls has to clear it.
  std::vector<std::string> calls;
  std::vector<MTAbstractError> errors;
  std::vector<MTRedeemUserDO> users;
  MTRedeemViewSettingsDO settings;
};

// The validated screen as a test double.
class FakeValidatedView : public MTModuleViewController<MTValidatedPresenterProtocol>, public MTValidatedViewProtocol {
 public:
  void showValidatedVouchers(const std::vector<MTValidatedDO>& vouchers) override {
    // Only the number of vouchers goes into the text, as in "showValidatedVouchers 3"; the
    // vouchers themselves are in shown.
    calls.push_back("showValidatedVouchers " + std::to_string(vouchers.size()));
    shown = vouchers;
  }
  void showRedeemError(const std::optional<MTValidatedDO>& voucher, const MTAbstractError& error) override {
    calls.push_back("showRedeemError " + std::to_string(error.code()));
    // Overwritten by each error, and empty when the error came without a voucher, whereas errors
    // gathers them all.
    errorVoucher = voucher;
    errors.push_back(error);
  }
  void showProgress() override { calls.push_back("showProgress"); }
  void hideProgress() override { calls.push_back("hideProgress"); }

  std::vector<std::string> calls;
  std::vector<MTValidatedDO> shown;
  std::optional<MTValidatedDO> errorVoucher;
  std::vector<MTAbstractError> errors;
};

// The verify-e-mail screen as a test double.
class FakeVerifyEmailView : public MTAbstractViewController, public MTVerifyEmailViewProtocol {
 public:
  // Keeps the last values and no list of calls, so empty emails alone cannot tell a call with no
  // addresses from no call at all.
  void showEmails(const std::vector<std::string>& emails, const std::optional<std::string>& firstName,
                  const std::optional<std::string>& lastName, const std::optional<std::string>& hashName) override {
    this->emails = emails;
    this->firstName = firstName;
    this->lastName = lastName;
    this->hashName = hashName;
  }
  std::vector<std::string> emails;
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::optional<std::string> hashName;
};

// The delegate of a validated module opened on its own.
class RecordingValidatedDelegate : public MTValidatedDelegateProtocol {
 public:
  // Joins the voucher's id to the name, so one comparison checks both the call and its voucher.
  void didRedeemVoucher(const std::string& voucherId) override { calls.push_back("didRedeemVoucher " + voucherId); }
  void didCancelRedemption() override { calls.push_back("didCancelRedemption"); }
  std::vector<std::string> calls;
};

// The sandbox and a phone showing a root screen; the redemption storyboards hold the test
// doubles; the camera has never been asked for.
class RedemptionModuleTest : public RedemptionSandboxTest {
 protected:
  void SetUp() override {
    // The base sets up the sandbox and the tracking recorder before anything of the module is put
    // in place.
    RedemptionSandboxTest::SetUp();
    resetScreens();
    services::CameraAuthorization::shared().reset();
    // The redeem double sits inside a navigation controller because later screens are pushed on
    // it; topScreen depends on that. The factory builds a new double each time it runs.
    ui::Storyboard::registerScene(
        "MTRedeem", "sb_redeem", [] { return ui::NavigationController::withRoot(std::make_shared<FakeRedeemView>()); },
        true);
    ui::Storyboard::registerScene("MTRedeem", MTRedeemPresenter::kVerifyEmailSceneIdentifier,
                                  [] { return std::make_shared<FakeVerifyEmailView>(); });
    ui::Storyboard::registerScene(
        "MTValidated", "sb_validated", [] { return std::make_shared<FakeValidatedView>(); }, true);
    // A plain screen in a visible window, from which openRedeemModule presents the module modally.
    root_ = std::make_shared<ui::ViewController>();
    window_ = ui::Window::create();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // Background work has to finish before the window and the base's sandbox go away, or it could
    // still run against them. The base is torn down last.
    foundation::GlobalQueue::shared().waitUntilIdle();
    services::CameraAuthorization::shared().reset();
    window_.reset();
    root_.reset();
    RedemptionSandboxTest::TearDown();
  }

  // The redeem module as the feature router opens it: built, and its view presented modally.
  std::shared_ptr<MTRedeemPresenter> openRedeemModule() {
    auto presenter = MTRedeemPresenter::presenterWithConfiguredDependencies();
    presenter->presentViewFromViewController(root_, MTPresentationStyleModal);
    // Read only after presenting. If the scene supplied anything but the double, the cast gives
    // null and the check fails, yet the presenter is still returned.
    redeemView_ = std::dynamic_pointer_cast<FakeRedeemView>(presenter->viewController());
    EXPECT_TRUE(redeemView_);
    return presenter;
  }
  // The screen on top of the redeem module's navigation stack.
  std::shared_ptr<ui::ViewController> topScreen() const {
    // Null until openRedeemModule has run, and also when the view has no navigation controller, so
    // callers must check.
    auto navigation = redeemView_ ? redeemView_->navigationController() : nullptr;
    return navigation ? navigation->topViewController() : nullptr;
  }
  std::shared_ptr<FakeValidatedView> pushedValidatedView() const {
    // Null when the top screen is of another kind, including when something has been pushed above
    // the validated screen.
    return std::dynamic_pointer_cast<FakeValidatedView>(topScreen());
  }
  static std::shared_ptr<MTValidatedPresenter> presenterOf(const std::shared_ptr<FakeValidatedView>& view) {
    // Passes null through, so the result of pushedValidatedView can be handed in unchecked.
    return view ? std::dynamic_pointer_cast<MTValidatedPresenter>(view->modulePresenter()) : nullptr;
  }
  // Events with the category "REDEMPTION" and the action.
  std::vector<TrackedEvent> events(const std::string& action) const {
    // Copies in the order they were tracked; the action must match exactly.
    std::vector<TrackedEvent> found;
    for (const auto& event : ga_->events) {
      if (event.category == "REDEMPTION" && event.action == action) found.push_back(event);
    }
    return found;
  }
  std::vector<std::string> labels(const std::string& action) const {
    std::vector<std::string> found;
    // An event without a label still adds an entry, so the list has one per event, and "(none)"
    // stays distinct from an empty label.
    for (const auto& event : events(action)) found.push_back(event.label.value_or("(none)"));
    return found;
  }

  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::Window> window_;
  // Set by openRedeemModule alone; opening a second module makes the helpers above follow the
  // newer one.
  std::shared_ptr<FakeRedeemView> redeemView_;
};
