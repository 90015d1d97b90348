#pragma once

// Header only: suites that use it list `backend`, `backend_model`, `shell`, `uikit` and
// `tracking` in their DEPS.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Source/shell/KVGroundControlManager.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/BackendSandboxFixture.h"
#include "tests/support/RecordingTracking.h"

// What the feature suites share on top of the sandbox: the tracking hub writing down what it is
// sent, the demo logins, the manual clock started at the real time (the demo data are dated from
// it), the screens' registries and the application reset, and settling the loop.
//
//   class PaymentsSandboxTest : public FeatureSandboxFixture {
//     void SetUp() override {
//       FeatureSandboxFixture::SetUp();
//       recordTracking();
//       logInOwner();
//     }
//   };
class FeatureSandboxFixture : public BackendSandboxFixture {
 protected:
  void SetUp() override {
    BackendSandboxFixture::SetUp();
    ga_ = std::make_shared<feature_testing::RecordingGA>();
    sx_ = std::make_shared<feature_testing::RecordingSX>();
  }

  void TearDown() override {
    if (screensReset_) {
      foundation::GlobalQueue::shared().waitUntilIdle();
      KXProgressHUD::resetShared();
      Alert::setActiveModalViewControllerProvider({});
      if (routerModulesReset_) MTRouterModules::reset();
      ui::Storyboard::clearRegistry();
      MTClassRegistry::clearRegistry();
      ui::Application::shared().reset();
      foundation::NotificationCenter::defaultCenter().removeAllObservers();
    }
    Tracking::setSharedInstance(nullptr);
    KVGroundControlManager::reset();
    BackendSandboxFixture::TearDown();
  }

  // The tracking hub sends to ga_ (and to sx_ unless told not to).
  void recordTracking(bool withSX = true) {
    Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, withSX ? sx_ : nullptr));
  }
  // The main loop on a manual clock that starts at the real time.
  static void startManualClockAtNow() {
    foundation::RunLoop::main().useSystemClock();
    foundation::RunLoop::main().useManualClock(foundation::RunLoop::main().now());
  }
  // A fresh application: no screens, storyboards, classes, progress overlay or alert provider
  // (and no router modules, when asked); the same again after the test.
  void resetScreens(bool routerModules = false) {
    screensReset_ = true;
    routerModulesReset_ = routerModules;
    ui::Application::shared().reset();
    KXProgressHUD::resetShared();
    ui::Storyboard::clearRegistry();
    MTClassRegistry::clearRegistry();
    if (routerModules) MTRouterModules::reset();
    Alert::setActiveModalViewControllerProvider({});
  }

  // Blue Door Bakery's owner on the US back end.
  void logInOwner() { ASSERT_TRUE(logIn("owner@bluedoor.example", "bluedoor-demo")); }
  // Lindenhof's owner on the EMEA back end.
  void logInLindenhof() {
    useEMEA("DE");
    ASSERT_TRUE(logIn("inhaber@lindenhof.example", "lindenhof-demo"));
  }

  // Lets animations and posted work run on the manual clock, and lays the windows out.
  static void settle(double seconds = 1.0) {
    foundation::RunLoop::main().advance(seconds);
    foundation::RunLoop::main().drain();
    ui::Interaction::layout();
  }
  // Runs the loop until an answer from the sandbox is in, then settles.
  void answer(const std::function<bool()>& done) {
    ASSERT_TRUE(waitFor(done)) << "no answer came";
    settle();
  }

  std::shared_ptr<feature_testing::RecordingGA> ga_;
  std::shared_ptr<feature_testing::RecordingSX> sx_;

 private:
  bool screensReset_ = false;
  bool routerModulesReset_ = false;
};
