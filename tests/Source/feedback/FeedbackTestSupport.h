#pragma once

#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/feedback/FeedbackList/FeedbackListItemDO.h"
#include "Source/feedback/FeedbackList/FeedbackListPresenter.h"
#include "Source/feedback/MTFeedbackModules.h"
#include "Source/feedback/Views/FeedbackListNoResultsView.h"
#include "Source/feedback/Views/FeedbackListViewController.h"
#include "Source/shell/module/MTPresentationStyle.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/FeatureSandboxFixture.h"

namespace feedback_testing {

using feature_testing::RecordingGA;
using feature_testing::TrackedEvent;

inline std::shared_ptr<FeedbackListItemDO> itemOf(const std::any& object) {
  if (const auto* item = std::any_cast<std::shared_ptr<FeedbackListItemDO>>(&object)) return *item;
  return nullptr;
}

// The sandbox with Blue Door Bakery logged in, the tracking hub recording analytics, the main
// loop on a manual clock that starts at the real time (the demo reviews are dated from it), and
// a fresh phone or tablet.
class FeedbackSandboxTest : public FeatureSandboxFixture {
 protected:
  void SetUp() override {
    FeatureSandboxFixture::SetUp();
    startManualClockAtNow();
    recordTracking(false);
    resetScreens();
    logInOwner();
  }

  // The requests for the merchant's reviews pages, in order.
  std::vector<sandbox::RecordedRequest> pageRequests() {
    std::vector<sandbox::RecordedRequest> found;
    for (const auto& request : sandbox().requests()) {
      if (request.method == "GET" && request.path.find("/ugc/reviews") != std::string::npos) found.push_back(request);
    }
    return found;
  }
  std::vector<sandbox::RecordedRequest> replyRequests() {
    std::vector<sandbox::RecordedRequest> found;
    for (const auto& request : sandbox().requests()) {
      if (request.method == "POST" && request.path.find("/reply") != std::string::npos) found.push_back(request);
    }
    return found;
  }
  static std::string ugcPath() { return "v2/merchants/3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01/ugc"; }
};

// The real feedback screens over the sandbox, opened from a window's root, on the phone or the
// tablet.
class FeedbackModuleTest : public FeedbackSandboxTest, public ::testing::WithParamInterface<ui::UserInterfaceIdiom> {
 protected:
  void SetUp() override {
    FeedbackSandboxTest::SetUp();
    ui::Application::shared().setIdiom(GetParam());
    MTFeedbackModules::registerScenes();
    root_ = std::make_shared<ui::ViewController>();
    window_ = ui::Window::create();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    list_.reset();
    presenter_.reset();
    window_.reset();
    root_.reset();
    FeedbackSandboxTest::TearDown();
  }

  // The module as the router opens it, with its first page in.
  void open(int initialSegment = 0) {
    presenter_ = FeedbackListPresenter::presenterWithConfiguredDependencies();
    presenter_->setInitialSegment(initialSegment);
    presenter_->presentViewFromViewController(root_, MTPresentationStyleModal);
    list_ = std::dynamic_pointer_cast<FeedbackListViewController>(presenter_->viewController());
    ASSERT_TRUE(list_);
    answer([&] { return list_->tableView()->numberOfRows(0) > 0 || !list_->noResultsView()->isHidden(); });
  }

  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<FeedbackListPresenter> presenter_;
  std::shared_ptr<FeedbackListViewController> list_;
};

}  // namespace feedback_testing
