/*
 * Runs the redeem module in a real window, on the phone or the tablet, for the tests that include
 * it. SetUp fixes the idiom and the scenes and puts up an empty root screen; openRedeem then has
 * the presenter show the module on that root and keeps its container. The helpers read from there:
 * the child on show, the top of the navigation stack, the tracked events. Login, stored mode and
 * camera state must be set before openRedeem, because the opening option depends on them.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Source/redemption/MTRedemptionScreens.h"
#include "Source/redemption/Redeem/MTRedeemCodeViewProtocol.h"
#include "Source/redemption/Redeem/MTRedeemNameViewController.h"
#include "Source/redemption/Redeem/MTRedeemPresenter.h"
#include "Source/redemption/Redeem/MTRedeemPresenterProtocol.h"
#include "Source/redemption/Redeem/MTRedeemViewController.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/CameraAuthorization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/Source/redemption/RedemptionTestSupport.h"

// The scan screen as the container sees it: a child that answers the code-screen calls.
class ScanScreenStandIn : public MTModuleViewController<MTRedeemPresenterProtocol>, public MTRedeemCodeViewProtocol {
 public:
  void useViewSettings(const MTRedeemViewSettingsDO&) override { calls.push_back("useViewSettings"); }
  void showActivityIndicator() override { calls.push_back("showActivityIndicator"); }
  void hideActivityIndicator() override { calls.push_back("hideActivityIndicator"); }
  void showError(const MTAbstractError& error) override { calls.push_back("showError " + std::to_string(error.code())); }
  void showSuccessMessage() override { calls.push_back("showSuccessMessage"); }
  // Calls in order of arrival; an error is logged with its code, as in "showError 259".
  std::vector<std::string> calls;
};

// Becomes the last part of the test's name, where gtest takes only letters, digits and
// underscores.
inline std::string idiomLabel(const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
  return info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
}

// The real redemption screens over the sandbox, on the phone or the tablet, on the loop's manual
// clock; the scan scene is a stand-in.
class RedeemScreensTest : public RedemptionSandboxTest, public ::testing::WithParamInterface<ui::UserInterfaceIdiom> {
 protected:
  void SetUp() override {
    RedemptionSandboxTest::SetUp();
    // The manual clock starts at the real time: the sandbox dates its demo vouchers from it.
    startDeviceAndBackEndClocksAtNow();
    resetScreens();
    // Set before the window and the screens are made, so that what reads the idiom while being
    // built gets the test's own.
    ui::Application::shared().setIdiom(GetParam());
    services::CameraAuthorization::shared().reset();
    MTRedemptionScreens::registerScenes();
    ui::Storyboard::registerScene(MTRedemptionScreens::kRedeemStoryboard, MTRedemptionScreens::kScanScene,
                                  [] { return std::make_shared<ScanScreenStandIn>(); });
    root_ = std::make_shared<ui::ViewController>();
    window_ = ui::Window::create();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // Background work must end before the screens it may still report to are released.
    foundation::GlobalQueue::shared().waitUntilIdle();
    container_.reset();
    presenter_.reset();
    window_.reset();
    root_.reset();
    services::CameraAuthorization::shared().reset();
    RedemptionSandboxTest::TearDown();
  }

  bool isPad() const { return GetParam() == ui::UserInterfaceIdiom::Pad; }
  std::string idiom() const { return isPad() ? "tablet" : "phone"; }

  // The redeem module as the feature router opens it.
  void openRedeem() {
    presenter_ = MTRedeemPresenter::presenterWithConfiguredDependencies();
    presenter_->presentViewFromViewController(root_, MTPresentationStyleModal);
    container_ = std::dynamic_pointer_cast<MTRedeemViewController>(presenter_->viewController());
    // A failure leaves only this helper, not the test that called it, so container_ can be null
    // afterwards.
    ASSERT_TRUE(container_);
    settle();
  }
  template <class T>
  std::shared_ptr<T> child() const {
    // Null both without a container and when the child is of another type, so tests also use it to
    // ask which child is on show.
    return container_ ? std::dynamic_pointer_cast<T>(container_->currentViewController()) : nullptr;
  }
  // The owner logged in with redemption by name on, and the redeem module opened on its name search.
  std::shared_ptr<MTRedeemNameViewController> openName() {
    logInOwner();
    configuration_->appUser()->merchantLogin()->setByNameEnabled(true);
    // Mode 3 opens the name search only with the permission set above; without it the scan option
    // would open.
    KVBasicStore::setNilNumber(3, kLastRedemptionMode);
    openRedeem();
    auto name = child<MTRedeemNameViewController>();
    // ASSERT cannot be used in a function that returns a value, so callers check the result for
    // null themselves.
    EXPECT_TRUE(name);
    return name;
  }
  std::shared_ptr<ui::ViewController> topScreen() const {
    auto navigation = container_ ? container_->navigationController() : nullptr;
    // The container itself while nothing is pushed on it, otherwise the pushed screen.
    return navigation ? navigation->topViewController() : nullptr;
  }
  std::vector<std::string> labels(const std::string& action) const {
    std::vector<std::string> found;
    for (const auto& event : ga_->events) {
      // A missing label becomes "(none)", so the event still counts in the list.
      if (event.category == "REDEMPTION" && event.action == action) found.push_back(event.label.value_or("(none)"));
    }
    return found;
  }
  std::vector<TrackedEvent> events(const std::string& action) const {
    std::vector<TrackedEvent> found;
    for (const auto& event : ga_->events) {
      if (event.category == "REDEMPTION" && event.action == action) found.push_back(event);
    }
    return found;
  }
  // MC_REDEEM_PNG_DIR=/tmp/redeem writes what the window shows, for a look by eye.
  void snapshot(const std::string& name) {
    ui::Interaction::layout();
    auto image = ui::Renderer::render(*window_, 1);
    // The window is rendered even when no directory is set, so each snapshot also checks that the
    // screen can be drawn.
    ASSERT_TRUE(image);
    if (const char* dir = std::getenv("MC_REDEEM_PNG_DIR")) image->writePNG(std::string(dir) + "/" + idiom() + "-" + name + ".png");
  }

  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<MTRedeemPresenter> presenter_;
  // Set by openRedeem, null before it and after a test resets it to open the module again.
  std::shared_ptr<MTRedeemViewController> container_;
};
