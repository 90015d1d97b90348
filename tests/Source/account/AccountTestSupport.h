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
#include "Source/tracking/GATrackingServiceProtocol.h"
#include "Source/tracking/SXTrackingServiceProtocol.h"
#include "Source/tracking/Tracking.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Storyboard.h"
#include "tests/Source/shell/services/ShellServicesFixture.h"

namespace account_screens_test {

struct GAEvent {
  std::string category;
  std::string action;
  std::optional<std::string> label;
  std::optional<long long> value;
  bool operator==(const GAEvent&) const = default;
};

class RecordingGA : public GATrackingServiceProtocol {
 public:
  void GASetupDebugConfigurationEnabled(bool) override {}
  void GAStartTrackerWithId(const std::string&, double, bool, unsigned) override {}
  void GASendAndSetScreenName(const std::string&) override {}
  void GASendEventWithCategory(const std::string& category, const std::string& action,
                               const std::optional<std::string>& label, std::optional<long long> value) override {
    events.push_back({category, action, label, value});
  }
  std::string GAVersionInfo() override { return {}; }
  std::vector<GAEvent> events;
};

class QuietSX : public SXTrackingServiceProtocol {
 public:
  void SXSetupDebugConfigurationEnabled(bool, const std::string&) override {}
  void SXDebugLog(bool) override {}
  void SXTrackKVViewControllerPage(const std::string& page) override { pages.push_back(page); }
  void SXTrackClick(const std::string&, const std::string&) override {}
  void SXTrackClick(const std::string&, const std::string&, const std::optional<ClickData>&, std::uint64_t,
                    const std::optional<std::string>&) override {}
  void SXTrackExperiment(const std::string&, const std::string&, const std::string&, std::uint64_t) override {}
  void SXTrackPushShown(const std::string&) override {}
  void SXTrackPushOpened(const std::string&) override {}
  void SXTrackDeeplinkAlertShown(const std::string&) override {}
  void SXUpdateUserId(const std::optional<std::string>&) override {}
  void SXUpdateMerchantId(const std::optional<std::string>&) override {}
  void SXUpdateSessionWithReferralSource(const std::string&, const std::optional<std::string>&) override {}
  void SXCleanupSessionWithReferralSource(const std::string&) override {}
  std::optional<std::string> SXPageNameForPageId(const std::string& pageId) override { return pageId; }
  std::vector<std::string> pages;
};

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
