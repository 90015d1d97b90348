/*
 * Gives module tests a common starting state and records what the code under test tracks and logs.
 * SetUp resets the process-wide objects, installs tracking fakes and a log sink that append to the
 * fixture's two vectors, and TearDown puts the shared state back. A derived fixture has to call
 * the base SetUp before its own steps and the base TearDown after them. Time is driven by the test
 * through advance().
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/module/MTClassRegistry.h"
#include "Source/shell/module/MTFloatingActionViewProtocol.h"
#include "Source/tracking/Tracking.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/CrashReporter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/support/RecordingFloatingButton.h"

namespace module_test {

// One log shared by the tracking fakes and the screens under test, so that order shows.
using EventLog = std::shared_ptr<std::vector<std::string>>;

// Records screen names and ignores the other calls: a screen "Home" adds "GA:Home" to the log.
class RecordingGA : public GATrackingServiceProtocol {
 public:
  explicit RecordingGA(EventLog log) : log_(std::move(log)) {}
  void GASetupDebugConfigurationEnabled(bool) override {}
  void GAStartTrackerWithId(const std::string&, double, bool, unsigned) override {}
  void GASendAndSetScreenName(const std::string& screenName) override { log_->push_back("GA:" + screenName); }
  void GASendEventWithCategory(const std::string&, const std::string&, const std::optional<std::string>&,
                               std::optional<long long>) override {}
  std::string GAVersionInfo() override { return {}; }

 private:
  EventLog log_;
};

// Records page views and ignores the other tracking calls: a page "Home" adds "SX:Home". The
// prefix tells the two trackers apart in the common log.
class RecordingSX : public SXTrackingServiceProtocol {
 public:
  explicit RecordingSX(EventLog log) : log_(std::move(log)) {}
  void SXSetupDebugConfigurationEnabled(bool, const std::string&) override {}
  void SXDebugLog(bool) override {}
  void SXTrackKVViewControllerPage(const std::string& page) override { log_->push_back("SX:" + page); }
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
  // Answers the id itself, so every page id has a name and no lookup table is needed.
  std::optional<std::string> SXPageNameForPageId(const std::string& pageId) override { return pageId; }

 private:
  EventLog log_;
};

using feature_testing::RecordingFloatingButton;

// The application delegate's window, for the root presentation style.
class TestApplicationDelegate : public ui::ApplicationDelegate {
 public:
  // The window starts without a root controller, so a test can tell whether one was set later.
  TestApplicationDelegate() : window_(ui::Window::create()) {}
  std::shared_ptr<ui::Window> window() const override { return window_; }

 private:
  std::shared_ptr<ui::Window> window_;
};

// A fresh application (phone unless a test says otherwise) on a manual clock, tracking into
// `events`, log lines into `logLines`, no storyboards, no floating button.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::RunLoop::main().reset();
    // Comes after the reset, so the manual clock is chosen on a fresh run loop.
    foundation::RunLoop::main().useManualClock();
    foundation::NotificationCenter::defaultCenter().removeAllObservers();
    ui::Application::shared().reset();
    ui::Storyboard::clearRegistry();
    MTClassRegistry::clearRegistry();
    MTFloatingActionViewProtocol::setSharedView(nullptr);
    // Has no counterpart in TearDown; reports left by one test are dropped when the next one
    // starts.
    services::CrashReporter::shared().resetForTesting();
    Tracking::configure(std::make_shared<RecordingGA>(events), std::make_shared<RecordingSX>(events));
    // Captures the shared pointer rather than the fixture, so the sink stays valid however long it
    // is installed.
    foundation::Log::setSink([lines = logLines](foundation::LogLevel, const std::string& line) {
      lines->push_back(line);
    });
  }
  void TearDown() override {
    // Done first, so lines logged by the steps below no longer reach logLines.
    foundation::Log::resetSink();
    Tracking::setSharedInstance(nullptr);
    MTFloatingActionViewProtocol::setSharedView(nullptr);
    ui::Storyboard::clearRegistry();
    MTClassRegistry::clearRegistry();
    ui::Application::shared().reset();
    foundation::NotificationCenter::defaultCenter().removeAllObservers();
    foundation::RunLoop::main().reset();
  }

  // The root is set before the window becomes key and is laid out, so it takes part in the first
  // layout. The window is returned for the test to hold while it needs the screen.
  std::shared_ptr<ui::Window> showWindow(const std::shared_ptr<ui::ViewController>& root) {
    auto window = ui::Window::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return window;
  }
  void advance(double seconds) { foundation::RunLoop::main().advance(seconds); }
  // Searches for the text anywhere within a single line. It is false when nothing was logged, and
  // an empty fragment matches as soon as there is one line.
  bool logged(const std::string& fragment) const {
    for (const auto& line : *logLines) {
      if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
  }

  // googletest makes a new fixture object for each test, so both vectors start empty. The fakes
  // and the sink share ownership of them.
  EventLog events = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::vector<std::string>> logLines = std::make_shared<std::vector<std::string>>();
};

class ModuleIdiomTest : public ModuleTest, public ::testing::WithParamInterface<ui::UserInterfaceIdiom> {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // Has to follow the base SetUp, which resets the application.
    ui::Application::shared().setIdiom(GetParam());
  }
  bool isPad() const { return GetParam() == ui::UserInterfaceIdiom::Pad; }
};

// googletest needs a distinct name for each parameter, made of letters, digits or underscores. Any
// idiom other than Pad is named "Phone".
inline std::string idiomName(const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
  return info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
}

}  // namespace module_test
