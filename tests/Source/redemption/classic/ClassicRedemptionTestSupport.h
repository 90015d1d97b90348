#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/redemption/Classic/KVMultiRedemptionTableViewCell.h"
#include "Source/redemption/Classic/KVMultiRedemptionViewController.h"
#include "Source/redemption/Classic/KVRedemptionContainerViewController.h"
#include "Source/redemption/Classic/KVRedemptionScreens.h"
#include "Source/redemption/Classic/KVTextRedemptionViewController.h"
#include "Source/redemption/MTRedemptionScreens.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/CameraAuthorization.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "scanner/capture/KXCaptureDevice.h"
#include "tests/Source/redemption/RedemptionTestSupport.h"

inline std::string classicIdiomLabel(const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
  return info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
}

// The older redemption flow over the sandbox, pushed on a navigation stack as the phone's redeem
// action pushes it, on the loop's manual clock, with no camera attached.
class ClassicRedemptionTest : public RedemptionSandboxTest, public ::testing::WithParamInterface<ui::UserInterfaceIdiom> {
 protected:
  void SetUp() override {
    RedemptionSandboxTest::SetUp();
    // The manual clock starts at the real time: the sandbox dates its demo vouchers from it.
    startDeviceAndBackEndClocksAtNow();
    resetScreens();
    ui::Application::shared().setIdiom(GetParam());
    services::CameraAuthorization::shared().reset();
    KXCaptureDevice::setDeviceProvider([] { return std::vector<std::shared_ptr<KXCaptureDevice>>{}; });
    MTRedemptionScreens::registerScenes();
    // Each test starts as a first visit.
    for (const char* key : {kAutoredeemWarning, kLastRedemptionScanMode, kLastRedemptionKeyboard, kLastRedemptionMode}) {
      KVBasicStore::setNilNumber(foundation::Json(), key);
    }
    root_ = std::make_shared<ui::ViewController>();
    navigation_ = ui::NavigationController::withRoot(root_);
    window_ = ui::Window::create();
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    foundation::GlobalQueue::shared().waitUntilIdle();
    container_.reset();
    window_.reset();
    navigation_.reset();
    root_.reset();
    services::CameraAuthorization::shared().reset();
    KXCaptureDevice::resetDeviceProvider();
    RedemptionSandboxTest::TearDown();
  }

  bool isPad() const { return GetParam() == ui::UserInterfaceIdiom::Pad; }
  std::string idiom() const { return isPad() ? "tablet" : "phone"; }

  void setMode(long mode) { KVBasicStore::setNilNumber(foundation::Json(mode), kLastRedemptionMode); }
  void setByName(bool enabled) { configuration_->appUser()->merchantLogin()->setByNameEnabled(enabled); }

  // The storyboard's initial scene pushed, as the phone's redeem action does.
  // Without `settleAfter` nothing posted has run yet (the camera permission's answer).
  void openRedemption(bool settleAfter = true) {
    auto storyboard = ui::Storyboard::named(KVRedemptionScreens::kStoryboard);
    ASSERT_TRUE(storyboard);
    container_ = std::dynamic_pointer_cast<KVRedemptionContainerViewController>(storyboard->instantiateInitialViewController());
    ASSERT_TRUE(container_);
    navigation_->pushViewController(container_, false);
    if (settleAfter) settle();
  }
  void answerRequests(std::size_t count) {
    answer([&] { return clientRequestCount() >= count && !KXProgressHUD::isVisible(); });
  }
  // The code screen in code mode, past the notices of a first visit (dismissed with Return).
  std::shared_ptr<KVTextRedemptionViewController> openCodeEntry() {
    setMode(KVRedemptionContainerViewController::kCodeMode);
    openRedemption();
    for (int i = 0; i < 4 && ui::Interaction::visibleAlert(); ++i) {
      EXPECT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
      settle();
    }
    return container_ ? container_->childIfTextRedemption() : nullptr;
  }
  // A customer's vouchers, found by name on the code screen (the first match taken with Down and
  // Return), once each card's voucher has been checked.
  std::shared_ptr<KVMultiRedemptionViewController> openCustomerCards(const std::string& name) {
    setByName(true);
    navigation_->popToRootViewController(false);
    settle();
    auto text = openCodeEntry();
    EXPECT_TRUE(text) << "the code screen";
    if (!text) return nullptr;
    EXPECT_TRUE(ui::Interaction::type(name));
    answer([&] { return !text->searchActivityIndicator()->isAnimating(); });
    EXPECT_TRUE(ui::Interaction::pressKey(ui::Key::Down));
    EXPECT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    settle();
    auto multi = topAs<KVMultiRedemptionViewController>();
    EXPECT_TRUE(multi) << "the customer's vouchers";
    if (!multi) return nullptr;
    answer([&] { return multi->pendingValidations() == 0; });
    return multi;
  }
  // The first card, as laid out now, whose voucher can still be redeemed.
  static std::shared_ptr<KVMultiRedemptionTableViewCell> firstRedeemableCard(
      const std::shared_ptr<KVMultiRedemptionViewController>& multi) {
    ui::Interaction::layout();
    for (int row = 0; row < multi->tableView()->numberOfRows(0); ++row) {
      auto cell = std::dynamic_pointer_cast<KVMultiRedemptionTableViewCell>(
          multi->tableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
      if (cell && cell->actionButton()->isEnabled()) return cell;
    }
    return nullptr;
  }
  // Requests of a method to the vouchers' redemptions (a redemption is a POST, its bill a PUT).
  static std::size_t redemptionRequests(const std::string& method) {
    const std::string tail = "/redemption";
    std::size_t count = 0;
    for (const auto& request : sandbox().requests()) {
      const auto& path = request.path;
      if (request.method == method && path.size() > tail.size() &&
          path.compare(path.size() - tail.size(), tail.size(), tail) == 0) {
        ++count;
      }
    }
    return count;
  }
  std::shared_ptr<ui::ViewController> top() const { return navigation_->topViewController(); }
  template <class T>
  std::shared_ptr<T> topAs() const {
    return std::dynamic_pointer_cast<T>(top());
  }
  std::vector<std::string> labels(const std::string& action, const std::string& category = "REDEMPTION") const {
    std::vector<std::string> found;
    for (const auto& event : ga_->events) {
      if (event.category == category && event.action == action) found.push_back(event.label.value_or("(none)"));
    }
    return found;
  }
  std::vector<TrackedEvent> events(const std::string& action, const std::string& category = "REDEMPTION") const {
    std::vector<TrackedEvent> found;
    for (const auto& event : ga_->events) {
      if (event.category == category && event.action == action) found.push_back(event);
    }
    return found;
  }
  // Requests to a path (without query), in order.
  std::vector<sandbox::RecordedRequest> requestsTo(const std::string& path) const {
    std::vector<sandbox::RecordedRequest> found;
    for (const auto& request : sandbox().requests()) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }
  // The words searched at a path with this login's token, in order: a search left behind by an
  // earlier test may reach the stand-in after it was reset, with that test's token.
  std::vector<std::string> searchedWords(const std::string& path) const {
    std::vector<std::string> words;
    const auto token = configuration_->appUser()->token();
    for (const auto& request : requestsTo(path)) {
      if (!token || request.header("Authorization") != "OAuth " + *token) continue;
      if (auto word = request.queryValue("query")) words.push_back(*word);
    }
    return words;
  }
  // MC_REDEEM_CLASSIC_PNG_DIR=/tmp/classic writes what the window shows, for a look by eye.
  void snapshot(const std::string& name) {
    ui::Interaction::layout();
    auto image = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(image);
    if (const char* dir = std::getenv("MC_REDEEM_CLASSIC_PNG_DIR")) {
      image->writePNG(std::string(dir) + "/" + idiom() + "-" + name + ".png");
    }
  }

  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<KVRedemptionContainerViewController> container_;
};
