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
#include "Source/tracking/GATrackingServiceProtocol.h"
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
#include "platform/ui/Window.h"
#include "tests/support/BackendSandboxFixture.h"

namespace feedback_testing {

struct TrackedEvent {
  std::string category;
  std::string action;
  std::optional<std::string> label;
  std::optional<long long> value;
  bool operator==(const TrackedEvent&) const = default;
};

inline void PrintTo(const TrackedEvent& event, std::ostream* out) {
  *out << event.category << "/" << event.action << "/" << event.label.value_or("(none)") << "/"
       << (event.value ? std::to_string(*event.value) : "(none)");
}

// The analytics service behind the tracking hub, writing events down.
class RecordingGA : public GATrackingServiceProtocol {
 public:
  void GASetupDebugConfigurationEnabled(bool) override {}
  void GAStartTrackerWithId(const std::string&, double, bool, unsigned) override {}
  void GASendAndSetScreenName(const std::string&) override {}
  void GASendEventWithCategory(const std::string& category, const std::string& action,
                               const std::optional<std::string>& label, std::optional<long long> value) override {
    events.push_back({category, action, label, value});
  }
  std::string GAVersionInfo() override { return "Recording"; }

  std::vector<TrackedEvent> feedbackEvents() const {
    std::vector<TrackedEvent> found;
    for (const auto& event : events) {
      if (event.category == "FEEDBACK") found.push_back(event);
    }
    return found;
  }
  std::vector<TrackedEvent> events;
};

inline std::shared_ptr<FeedbackListItemDO> itemOf(const std::any& object) {
  if (const auto* item = std::any_cast<std::shared_ptr<FeedbackListItemDO>>(&object)) return *item;
  return nullptr;
}

// The sandbox with Blue Door Bakery logged in, the tracking hub recording analytics, the main
// loop on a manual clock that starts at the real time (the demo reviews are dated from it), and
// a fresh phone or tablet.
class FeedbackSandboxTest : public BackendSandboxFixture {
 protected:
  void SetUp() override {
    BackendSandboxFixture::SetUp();
    foundation::RunLoop::main().useSystemClock();
    foundation::RunLoop::main().useManualClock(foundation::RunLoop::main().now());
    ga_ = std::make_shared<RecordingGA>();
    Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, nullptr));
    ui::Application::shared().reset();
    KXProgressHUD::resetShared();
    ui::Storyboard::clearRegistry();
    MTClassRegistry::clearRegistry();
    Alert::setActiveModalViewControllerProvider({});
    logInOwner();
  }
  void TearDown() override {
    foundation::GlobalQueue::shared().waitUntilIdle();
    KXProgressHUD::resetShared();
    Alert::setActiveModalViewControllerProvider({});
    ui::Storyboard::clearRegistry();
    MTClassRegistry::clearRegistry();
    ui::Application::shared().reset();
    foundation::NotificationCenter::defaultCenter().removeAllObservers();
    Tracking::setSharedInstance(nullptr);
    BackendSandboxFixture::TearDown();
  }

  void logInOwner() { ASSERT_TRUE(logIn("owner@bluedoor.example", "bluedoor-demo")); }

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

  // Lets animations and posted work run, and lays the windows out.
  void settle(double seconds = 1.0) {
    foundation::RunLoop::main().advance(seconds);
    foundation::RunLoop::main().drain();
    ui::Interaction::layout();
  }
  // Runs the loop until an answer from the sandbox is in, then settles.
  void answer(const std::function<bool()>& done) {
    ASSERT_TRUE(waitFor(done)) << "no answer came";
    settle();
  }

  std::shared_ptr<RecordingGA> ga_;
};

}  // namespace feedback_testing
