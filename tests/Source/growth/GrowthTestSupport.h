/*
 * Gives growth tests a fixture that rebuilds process-wide state around each test: clock,
 * application, animator, progress display, storyboards, router modules and tracking. SetUp hands
 * two recorders to the shared Tracking instance, so calls the screens make through it end up in
 * plain vectors a test can compare. A test then logs in, shows a root controller if it needs a
 * window, acts, and waits with answer or settle. Time stands still between those calls, because
 * the main run loop is on a manual clock. A parameterized subclass runs the same test body once
 * per idiom.
 */
#pragma once

// The deal growth tools against the sandbox, on the phone or the tablet, on the loop's manual
// clock, with both tracking services recorded. Renders go to MC_GROWTH_PNG_DIR when it is set.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/growth/MTGrowthModules.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/tracking/GATrackingServiceProtocol.h"
#include "Source/tracking/SXTrackingServiceProtocol.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "sandbox/Fault.h"
#include "tests/support/BackendSandboxFixture.h"

namespace growth_test {

inline constexpr const char* kBlueDoorUUID = "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01";
inline constexpr const char* kHarbourCoffeeUUID = "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e03";
inline constexpr const char* kPastryBox = "a1f4c2d0-5b7e-4c11-9d3a-000000000101";
inline constexpr const char* kSourdough = "a1f4c2d0-5b7e-4c11-9d3a-000000000102";
// Tests compare this with the "id" of deals in the sandbox's snapshot and build request paths from
// it, so it has to match the demo data exactly.
inline constexpr const char* kCoffeeFlight = "b2e5d3e1-6c8f-4d22-8e4b-000000000301";

// One event call. The defaulted comparison covers the optionals too, so an absent label differs
// from an empty one and an absent value differs from 0.
struct GAEvent {
  std::string category;
  std::string action;
  std::optional<std::string> label;
  std::optional<long long> value;
  bool operator==(const GAEvent&) const = default;
};

struct SXClick {
  std::string widget;
  std::string content;
  std::optional<SXTrackingServiceProtocol::ClickData> data;
  bool operator==(const SXClick&) const = default;
};

// Keeps events in call order and drops screen names and setup calls. Nothing here clears the list,
// so a test that acts twice sees both rounds unless it empties events itself.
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
  // The events of one category.
  std::vector<GAEvent> of(const std::string& category) const {
    std::vector<GAEvent> found;
    for (const auto& event : events) {
      if (event.category == category) found.push_back(event);
    }
    return found;
  }
  std::vector<GAEvent> events;
};

// Both click overloads feed one list, which keeps their relative order. The numeric argument and
// the last optional string of the long overload are dropped, so no test can check them here.
class RecordingSX : public SXTrackingServiceProtocol {
 public:
  void SXSetupDebugConfigurationEnabled(bool, const std::string&) override {}
  void SXDebugLog(bool) override {}
  void SXTrackKVViewControllerPage(const std::string&) override {}
  void SXTrackClick(const std::string& widget, const std::string& content) override {
    // Stored without data, so this click compares equal to one from the long overload that was
    // passed no data.
    clicks.push_back({widget, content, std::nullopt});
  }
  void SXTrackClick(const std::string& widget, const std::string& content, const std::optional<ClickData>& data,
                    std::uint64_t, const std::optional<std::string>&) override {
    clicks.push_back({widget, content, data});
  }
  void SXTrackExperiment(const std::string&, const std::string&, const std::string&, std::uint64_t) override {}
  // Shown and opened share one list with a prefix, so a test can check their order: widget "a"
  // shown and then opened gives "shown a", "opened a".
  void SXTrackPushShown(const std::string& widget) override { pushes.push_back("shown " + widget); }
  void SXTrackPushOpened(const std::string& widget) override { pushes.push_back("opened " + widget); }
  void SXTrackDeeplinkAlertShown(const std::string&) override {}
  void SXUpdateUserId(const std::optional<std::string>&) override {}
  void SXUpdateMerchantId(const std::optional<std::string>&) override {}
  void SXUpdateSessionWithReferralSource(const std::string&, const std::optional<std::string>&) override {}
  void SXCleanupSessionWithReferralSource(const std::string&) override {}
  std::optional<std::string> SXPageNameForPageId(const std::string& pageId) override { return pageId; }
  std::vector<SXClick> clicks;
  std::vector<std::string> pushes;
};

// Googletest needs parameter names to be unique within a suite and free of spaces and dashes.
// Anything other than Pad is labelled "Phone".
inline std::string idiomLabel(const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
  return info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
}

// One option of a deal made in the store for a test.
struct OptionSpec {
  std::string identifier;
  std::optional<std::string> title;
  std::int64_t cap;
  std::int64_t sold;
};

class GrowthSandboxTest : public BackendSandboxFixture {
 protected:
  void SetUp() override {
    BackendSandboxFixture::SetUp();
    // The manual clock starts at the real time: the sandbox dates its demo data from it.
    foundation::RunLoop::main().useSystemClock();
    // The argument is evaluated before the switch, so now() still reads the system clock set one
    // line up. Without that line, a manual clock left by an earlier test would supply the start
    // time.
    foundation::RunLoop::main().useManualClock(foundation::RunLoop::main().now());
    ui::Application::shared().reset();
    // A virtual call, which works because SetUp runs after construction; from the constructor it
    // would not reach a subclass's idiom.
    ui::Application::shared().setIdiom(idiomForTest());
    ui::Animator::shared().reset();
    KXProgressHUD::resetShared();
    ga_ = std::make_shared<RecordingGA>();
    sx_ = std::make_shared<RecordingSX>();
    // The fixture keeps its own pointers to both recorders, so a test reads through ga_ and sx_
    // exactly what Tracking was given.
    Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, sx_));
    ui::Storyboard::clearRegistry();
    MTRouterModules::reset();
    // Comes after both registries are emptied; the other way round, the clearing would wipe what
    // was just registered.
    MTGrowthModules::registerModules();
  }

  void TearDown() override {
    // Goes first, so answers still on their way arrive while the window, tracking and sandbox
    // exist.
    finishRequestsInFlight();
    closeWindow();
    KXProgressHUD::resetShared();
    MTRouterModules::reset();
    ui::Storyboard::clearRegistry();
    ui::Animator::shared().reset();
    Tracking::setSharedInstance(nullptr);
    foundation::NotificationCenter::defaultCenter().removeAllObservers();
    ui::Application::shared().reset();
    foundation::RunLoop::main().reset();
    BackendSandboxFixture::TearDown();
    ui::Image::clearCache();
  }

  virtual ui::UserInterfaceIdiom idiomForTest() const { return ui::UserInterfaceIdiom::Phone; }
  bool isPad() const { return idiomForTest() == ui::UserInterfaceIdiom::Pad; }
  std::string idiom() const { return isPad() ? "tablet" : "phone"; }

  // A failed ASSERT here leaves only this helper, not the test that called it; the same holds for
  // the other void helpers.
  void logInBlueDoor() { ASSERT_TRUE(logIn("owner@bluedoor.example", "bluedoor-demo")); }
  // Harbour Coffee (the manager's first business is Harbour Grill; the test picks the coffee shop).
  void logInHarbourCoffee() {
    auto user = logIn("manager@harbour.example", "harbour-demo");
    ASSERT_TRUE(user);
    // Looks for the merchant before creating one, so a login that already stored it does not end
    // up with a second entity under the same identifier.
    auto merchant = KVMerchant::fetchWithIdentifier(std::string("10003"));
    if (!merchant) {
      merchant = KVMerchant::createEntity();
      merchant->setIdentifier(std::string("10003"));
    }
    merchant->setUuid(std::string(kHarbourCoffeeUUID));
    user->setMerchantLogin(merchant);
    KVManagedObject::persistContext();
  }

  // The deal with its options, stored as the deal detail screen leaves it.
  std::shared_ptr<KVDeal> storeDealDetails(const std::string& uuid) {
    bool done = false;
    std::shared_ptr<KVDeal> stored;
    KVAPI::dealClient()->getDealDetails(uuid, [&](const std::shared_ptr<KVDeal>& deal, const auto&) {
      stored = deal;
      done = true;
    });
    // The two checks tell apart no answer at all and an answer without a deal. Neither stops the
    // test, so callers must be ready for null.
    EXPECT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(stored) << "the detail of " << uuid << " was not stored";
    return stored;
  }

  // A deal made in the store, with its options.
  static std::shared_ptr<KVDeal> makeDeal(const std::string& identifier, const std::optional<std::string>& title,
                                          const std::vector<OptionSpec>& options) {
    // Nothing is persisted here, and an empty options list gives a deal without options.
    auto deal = KVDeal::createEntity();
    deal->setIdentifier(identifier);
    deal->setTitle(title);
    for (const auto& spec : options) {
      auto option = KVOption::createEntity();
      option->setIdentifier(spec.identifier);
      option->setTitle(spec.title);
      option->setCapUnitsValue(spec.cap);
      option->setSoldUnitsValue(spec.sold);
      // The link is made from the option's side; the deal is not told of its options separately.
      option->setDeal(deal);
    }
    return deal;
  }

  // The merchant is fixed to kBlueDoorUUID. Deal "d" and option "o" give a path ending in
  // "/deals/d/option/o/cap".
  std::string capPath(const std::string& deal, const std::string& option) const {
    return std::string("v2/merchants/") + kBlueDoorUUID + "/deals/" + deal + "/option/" + option + "/cap";
  }

  // Lets animations and posted work run, and lays the window out.
  void settle(double seconds = 1.0) {
    // Moves the manual clock first, then drains work posted meanwhile, and lays out last so frames
    // reflect the result. Something timed for 3 seconds needs a larger argument than the default
    // 1.
    foundation::RunLoop::main().advance(seconds);
    foundation::RunLoop::main().drain();
    if (window_) ui::Interaction::layout();
  }
  // Runs the loop until an answer from the sandbox is in, then settles.
  void answer(const std::function<bool()>& done) {
    // On a timeout this returns before settling, and the calling test carries on unless it checks
    // for the fatal failure.
    ASSERT_TRUE(waitFor(done)) << "no answer came";
    settle();
  }

  std::shared_ptr<ui::ViewController> showRoot() {
    root_ = std::make_shared<ui::ViewController>();
    window_ = ui::Window::create();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    settle();
    return root_;
  }
  // Also runs from TearDown when no window was shown; resetting empty pointers does nothing.
  void closeWindow() {
    root_.reset();
    window_.reset();
  }

  // Renders the key window to <idiom>-<name>.png under MC_GROWTH_PNG_DIR when that is set.
  void snapshot(const std::string& name) {
    ASSERT_TRUE(window_);
    ui::Interaction::layout();
    // Rendered whether or not the directory is set, so a failing render fails the test on ordinary
    // runs too.
    auto image = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(image);
    if (const char* dir = std::getenv("MC_GROWTH_PNG_DIR")) {
      // On the tablet, the name "cap" is written as "tablet-cap.png", so the two idioms don't
      // overwrite each other.
      image->writePNG(std::string(dir) + "/" + idiom() + "-" + name + ".png");
    }
  }

  std::shared_ptr<RecordingGA> ga_;
  std::shared_ptr<RecordingSX> sx_;
  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::Window> window_;
};

// The same on both idioms.
class GrowthScreensTest : public GrowthSandboxTest, public ::testing::WithParamInterface<ui::UserInterfaceIdiom> {
 protected:
  // GetParam is valid only inside a parameterized test, so suites built on this class use TEST_P
  // and need an instantiation that lists the idioms.
  ui::UserInterfaceIdiom idiomForTest() const override { return GetParam(); }
};

}  // namespace growth_test
