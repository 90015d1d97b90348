/*
 * Gives router tests one ordered log of what happened. The fake presenters and both recording
 * tracking services share a vector of strings and append tagged lines such as
 * "view:MTDealsViewController", so a test can compare order across them. SetUp makes that vector,
 * installs the tracking and registers a presenter factory per class name. A test then builds the
 * router in a window, with or without a stored login, and calls settle() to run queued work before
 * it looks at the log or the screens. TearDown takes the shared state down again, since much of it
 * is process-wide.
 */
#pragma once

// The feature router against the sandbox's demo login: small test modules stand in for the
// feature screens that are not built, storyboards stand in for the phone dashboard and the
// popovers, and tracking is recorded.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTAbstractViewController.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "Source/shell/module/MTFloatingActionViewProtocol.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/shell/router/MTRootViewController.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/shell/router/MTSplitDetailContainerViewController.h"
#include "Source/shell/router/MTSplitViewController.h"
#include "Source/tracking/SXTrackingServiceProtocol.h"
#include "Source/tracking/Tracking.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "tests/Source/shell/services/ShellServicesFixture.h"

namespace router_test {

using Calls = std::shared_ptr<std::vector<std::string>>;

// A feature screen whose class name is the one the router checks for; its title is the name
// without the class prefix and suffix ("MTDealsViewController": "Deals").
class FeatureScreen : public MTAbstractViewController {
 public:
  // The body works from name_, because the parameter has already been moved from.
  explicit FeatureScreen(std::string name) : name_(std::move(name)) {
    std::string title = name_;
    // rfind with position 0 can match only at the start, so this is a "starts with" test. A name
    // with neither prefix keeps its start: "FeedbackListViewController" gives "FeedbackList".
    if (title.rfind("MT", 0) == 0 || title.rfind("KV", 0) == 0) title.erase(0, 2);
    // The check for a suffix above 0 keeps the title from becoming empty: "MTViewController" is
    // "ViewController" by now, is found at 0 and stays whole.
    if (const auto suffix = title.rfind("ViewController"); suffix != std::string::npos && suffix > 0) {
      title.erase(suffix);
    }
    setTitle(title);
  }
  std::string className() const override { return name_; }

 private:
  std::string name_;
};

// A feature module: its screen, and what the router asked of it.
class FeaturePresenter : public MTAbstractPresenter, public MTFeatureRefreshProtocol {
 public:
  FeaturePresenter(std::string screenName, Calls calls) : screenName_(std::move(screenName)), calls_(std::move(calls)) {}
  // Makes a new screen on each call and keeps none, so the number of "view:" lines is the number
  // of times a view was asked for.
  std::shared_ptr<ui::ViewController> prepareViewForPresentation() override {
    calls_->push_back("view:" + screenName_);
    auto screen = std::make_shared<FeatureScreen>(screenName_);
    configureDependenciesForView(screen);
    return screen;
  }
  void eventRefreshView() override { calls_->push_back("refresh:" + screenName_); }
  void eventViewReady() override { calls_->push_back("viewReady:" + screenName_); }
  void eventUpdatePendingView() override { calls_->push_back("updatePending:" + screenName_); }
  std::optional<std::string> dealUUID() const override { return dealUUID_; }
  // Not logged, unlike the events: a test reads the value back through dealUUID(), which is empty
  // until the first call and then holds the latest value.
  void setDealUUID(const std::string& uuid) override { dealUUID_ = uuid; }
  // The line carries the number alone ("segment:1"), so the log does not tell which presenter
  // received it.
  void setInitialSegment(int segment) override { calls_->push_back("segment:" + std::to_string(segment)); }

 private:
  // Log lines name the screen, not the presenter. Two presenters registered with the same screen
  // therefore write identical lines.
  std::string screenName_;
  Calls calls_;
  std::optional<std::string> dealUUID_;
};

// Logs events only; set-up calls and screen names leave no line. Category "c", action "a" and
// label "l" give "GA:c/a/l", and without a label "GA:c/a". The numeric value is dropped.
class RecordingGAEvents : public GATrackingServiceProtocol {
 public:
  explicit RecordingGAEvents(Calls calls) : calls_(std::move(calls)) {}
  void GASetupDebugConfigurationEnabled(bool) override {}
  void GAStartTrackerWithId(const std::string&, double, bool, unsigned) override {}
  void GASendAndSetScreenName(const std::string&) override {}
  void GASendEventWithCategory(const std::string& category, const std::string& action,
                               const std::optional<std::string>& label, std::optional<long long>) override {
    calls_->push_back("GA:" + category + "/" + action + (label ? "/" + *label : ""));
  }
  std::string GAVersionInfo() override { return {}; }

 private:
  Calls calls_;
};

class RecordingSXEvents : public SXTrackingServiceProtocol {
 public:
  explicit RecordingSXEvents(Calls calls) : calls_(std::move(calls)) {}
  void SXSetupDebugConfigurationEnabled(bool, const std::string&) override {}
  void SXDebugLog(bool) override {}
  void SXTrackKVViewControllerPage(const std::string&) override {}
  void SXTrackClick(const std::string& widget, const std::string& content) override {
    calls_->push_back("SX:click:" + widget + "/" + content);
  }
  // This longer overload is silent, so a click sent with data adds no "SX:click:" line.
  void SXTrackClick(const std::string&, const std::string&, const std::optional<ClickData>&, std::uint64_t,
                    const std::optional<std::string>&) override {}
  void SXTrackExperiment(const std::string&, const std::string&, const std::string&, std::uint64_t) override {}
  void SXTrackPushShown(const std::string&) override {}
  void SXTrackPushOpened(const std::string&) override {}
  void SXTrackDeeplinkAlertShown(const std::string& widget) override { calls_->push_back("SX:alert:" + widget); }
  void SXUpdateUserId(const std::optional<std::string>&) override {}
  void SXUpdateMerchantId(const std::optional<std::string>&) override {}
  void SXUpdateSessionWithReferralSource(const std::string& source, const std::optional<std::string>& url) override {
    calls_->push_back("SX:session:" + source + " " + url.value_or("<none>"));
  }
  void SXCleanupSessionWithReferralSource(const std::string& source) override {
    calls_->push_back("SX:cleanup:" + source);
  }
  std::optional<std::string> SXPageNameForPageId(const std::string& pageId) override { return pageId; }

 private:
  Calls calls_;
};

class RouterFixture : public ShellServicesFixture {
 public:
  void SetUp() override {
    ShellServicesFixture::SetUp();
    foundation::RunLoop::main().useManualClock();
    ui::Animator::shared().reset();
    // A new list for each test. The tracking services and module factories below copy this
    // pointer, so it must exist before them; to empty the log midway, clear the vector, as
    // assigning a new one would leave them writing to the old.
    calls_ = std::make_shared<std::vector<std::string>>();
    Tracking::setSharedInstance(
        std::make_shared<Tracking>(std::make_shared<RecordingGAEvents>(calls_), std::make_shared<RecordingSXEvents>(calls_)));
    // The registries are emptied before the default modules go in; the other way round, the
    // modules just registered would be lost.
    MTRouterModules::reset();
    ui::Storyboard::clearRegistry();
    registerDefaultModules();
  }

  // Each feature presenter the router builds, with the screen it shows.
  static const std::vector<std::pair<std::string, std::string>>& featurePresenters() {
    // Each pair is presenter class, then screen class, and the first is the key in the module
    // registry. Both payment history presenters share one screen.
    static const std::vector<std::pair<std::string, std::string>> presenters{
        {"MTDashboardPresenter", "MTDashboardViewController"},
        {"MTDealsPresenter", "MTDealsViewController"},
        {"FeedbackListPresenter", "FeedbackListViewController"},
        {"MTPaymentHistoryContainerPresenter", "MTPaymentHistoryViewController"},
        {"MTPaymentHistoryPresenter", "MTPaymentHistoryViewController"},
        {"MTImpactReportPresenter", "MTImpactReportViewController"},
        {"MTBookingPresenter", "MTBookingViewController"},
        {"MTDealDetailPresenter", "DealDetailViewController"},
        {"MTRedeemPresenter", "MTRedeemViewController"}};
    return presenters;
  }

  // A small test module for each feature presenter the router builds.
  void registerDefaultModules() {
    for (const auto& [presenter, screen] : featurePresenters()) registerModule(presenter, screen);
  }

  void TearDown() override {
    // Comes first, while the modules, router and window still exist for whatever the completions
    // touch.
    finishRequestsInFlight();
    MTRouterModules::reset();
    ui::Storyboard::clearRegistry();
    MTFloatingActionViewProtocol::setSharedView(nullptr);
    router_.reset();
    window_.reset();
    ui::Animator::shared().setCompletionsFinish(true);
    ui::Animator::shared().reset();
    foundation::RunLoop::main().reset();
    // The base class is taken down after this class's own state, the reverse of SetUp.
    ShellServicesFixture::TearDown();
    ui::Image::clearCache();  // named images hold drawing surfaces that must go before exit
  }

  void registerModule(const std::string& presenter, const std::string& screen) {
    // A local copy, because capturing the member would capture the fixture pointer instead. The
    // factory thus owns a share of the log and makes a new presenter each time it is called.
    auto calls = calls_;
    MTRouterModules::registerPresenterClass(presenter, [screen, calls] {
      return std::make_shared<FeaturePresenter>(screen, calls);
    });
  }

  // The router on the idiom, its root in a key window, installed as the shared router.
  std::shared_ptr<MTFeatureRouter> makeRouter(ui::UserInterfaceIdiom idiom) {
    // Set before create(), so that anything the router picks by idiom while it is built sees the
    // right one.
    ui::Application::shared().setIdiom(idiom);
    router_ = MTFeatureRouter::create();
    // Installed before the root view is shown, so code that looks up the shared router while views
    // load finds this one.
    MTFeatureRouterProtocol::setShared(router_);
    window_ = ui::Window::create();
    window_->setRootViewController(router_->rootViewController());
    window_->makeKeyAndVisible();
    return router_;
  }

  // Logged in (stored login restored) and the dashboard shown.
  std::shared_ptr<MTFeatureRouter> loggedInRouter(ui::UserInterfaceIdiom idiom, StoredLogin login = {}) {
    // The login has to be stored before the entry point runs, since that is where it is restored;
    // settle() then lets the restore and the screen change play out.
    storeLogin(login);
    auto router = makeRouter(idiom);
    router->setupInitialApplicationEntryPoint();
    settle();
    return router;
  }

  // The shown view that carries the text (a label's or a button's title), if any.
  static std::shared_ptr<ui::View> shownWithText(const std::shared_ptr<ui::View>& view, const std::string& text) {
    // A hidden or nearly transparent view ends the search for its whole subtree, so a visible
    // label in a hidden parent is not found. Alpha is judged per view, not multiplied down: 0.1
    // inside 0.1 still counts as shown.
    if (!view || view->isHidden() || view->alpha() <= 0.01) return nullptr;
    if (auto label = std::dynamic_pointer_cast<ui::Label>(view); label && label->text() == text) return view;
    // The button is compared before its subviews, so a match on its title returns the button and
    // not a label inside it. Text must match in full, and the first match in depth-first order
    // wins.
    if (auto button = std::dynamic_pointer_cast<ui::Button>(view); button && button->currentTitle() == text) return view;
    for (const auto& child : view->subviews()) {
      if (auto found = shownWithText(child, text)) return found;
    }
    return nullptr;
  }

  static void settle(double seconds = 2) {
    // Moves the manual clock on, then drains what that queued. Work timed later than the given
    // seconds needs a larger value.
    foundation::RunLoop::main().advance(seconds);
    foundation::RunLoop::main().drain();
  }

  std::size_t count(const std::string& call) const {
    std::size_t n = 0;
    // Compares whole lines: "view:MTDeals" does not count "view:MTDealsViewController".
    for (const auto& c : *calls_) n += c == call ? 1 : 0;
    return n;
  }

  // Needs makeRouter() first, as router_ is null until then. The result may itself be null, which
  // detail() passes on as a null screen.
  std::shared_ptr<MTSplitViewController> split() const { return router_->splitViewController(); }
  std::shared_ptr<ui::ViewController> detail() const {
    return split() ? split()->detailContainerViewController()->visibleViewController() : nullptr;
  }
  // A null screen becomes text, so a comparison fails with a readable message instead of a crash.
  static std::string nameOf(const std::shared_ptr<ui::ViewController>& vc) { return vc ? vc->className() : "<none>"; }

  Calls calls_;
  std::shared_ptr<MTFeatureRouter> router_;
  std::shared_ptr<ui::Window> window_;
};

}  // namespace router_test
