#pragma once

// The account screens against the store filled from the defaults file (ShellServicesFixture):
// the manual clock, the screens' storyboards registered, analytics events recorded, and
// renders written to MC_ACCOUNT_PNG_DIR when it is set.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/account/CountrySelector/MTCountrySelectorDataManager.h"
#include "Source/account/CountrySelector/MTCountrySelectorViewController.h"
#include "Source/account/Onboarding/MTOnboardingPresenter.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/tracking/Tracking.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Storyboard.h"
#include "tests/Source/shell/services/ShellServicesFixture.h"
#include "tests/support/RecordingTracking.h"

namespace account_screens_test {

using GAEvent = feature_testing::TrackedEvent;
using feature_testing::RecordingGA;
// The event-tracking service; the account tests read only the pages it was told of.
using QuietSX = feature_testing::RecordingSX;

class AccountScreensFixture : public ShellServicesFixture {
 public:
  void SetUp() override {
    ShellServicesFixture::SetUp();
    foundation::RunLoop::main().useManualClock();
    ui::Animator::shared().reset();
    ga_ = std::make_shared<RecordingGA>();
    sx_ = std::make_shared<QuietSX>();
    Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, sx_));
    ui::Storyboard::clearRegistry();
    MTRouterModules::reset();
    MTCountrySelectorViewController::registerStoryboard();
    MTOnboardingPresenter::registerModule();
    MTCountrySelectorDataManager::setCarrierCountryCode({});
    MTCountrySelectorDataManager::resetCarrierGuessForTesting();
  }

  void TearDown() override {
    finishRequestsInFlight();
    window_.reset();
    MTCountrySelectorDataManager::setCarrierCountryCode({});
    MTCountrySelectorDataManager::resetCarrierGuessForTesting();
    MTRouterModules::reset();
    ui::Storyboard::clearRegistry();
    ui::Animator::shared().reset();
    foundation::RunLoop::main().reset();
    ShellServicesFixture::TearDown();
    ui::Image::clearCache();  // named images hold drawing surfaces that must go before exit
  }

  // The controller as the window's root, shown.
  std::shared_ptr<ui::Window> show(const std::shared_ptr<ui::ViewController>& root) {
    window_ = ui::Window::create();
    window_->setRootViewController(root);
    window_->makeKeyAndVisible();
    settle();
    return window_;
  }

  static void settle(double seconds = 1) {
    foundation::RunLoop::main().advance(seconds);
    foundation::RunLoop::main().drain();
  }

  // Renders the key window; written as <name>.png under MC_ACCOUNT_PNG_DIR when that is set.
  std::shared_ptr<ui::Image> render(const std::string& name, ui::Renderer::Report* report = nullptr) {
    EXPECT_TRUE(window_);
    if (!window_) return nullptr;
    auto image = ui::Renderer::render(*window_, 1, report);
    if (const char* dir = std::getenv("MC_ACCOUNT_PNG_DIR"); dir && image) image->writePNG(std::string(dir) + "/" + name + ".png");
    return image;
  }

  std::shared_ptr<RecordingGA> ga_;
  std::shared_ptr<QuietSX> sx_;
  std::shared_ptr<ui::Window> window_;
};

}  // namespace account_screens_test
