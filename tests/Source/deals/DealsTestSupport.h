#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/deals/MTDealsModules.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/tracking/GATrackingServiceProtocol.h"
#include "Source/tracking/SXTrackingServiceProtocol.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/support/BackendSandboxFixture.h"

namespace deals_test {

struct GAEvent {
  std::string category;
  std::string action;
  std::optional<std::string> label;
  std::optional<long long> value;
  bool operator==(const GAEvent&) const = default;
};

inline void PrintTo(const GAEvent& event, std::ostream* out) {
  *out << event.category << "/" << event.action << "/" << event.label.value_or("(none)") << "/"
       << (event.value ? std::to_string(*event.value) : "(none)");
}

struct SXClick {
  std::string widget;
  std::string content;
  std::optional<SXTrackingServiceProtocol::ClickData> data;
  std::uint64_t position = 0;
  std::optional<std::string> type;
  bool operator==(const SXClick&) const = default;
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
  std::string GAVersionInfo() override { return "Recording"; }
  std::vector<GAEvent> events;
};

class RecordingSX : public SXTrackingServiceProtocol {
 public:
  void SXSetupDebugConfigurationEnabled(bool, const std::string&) override {}
  void SXDebugLog(bool) override {}
  void SXTrackKVViewControllerPage(const std::string&) override {}
  void SXTrackClick(const std::string& widget, const std::string& content) override {
    clicks.push_back({widget, content, std::nullopt, 0, std::nullopt});
  }
  void SXTrackClick(const std::string& widget, const std::string& content, const std::optional<ClickData>& data,
                    std::uint64_t position, const std::optional<std::string>& type) override {
    clicks.push_back({widget, content, data, position, type});
  }
  void SXTrackExperiment(const std::string&, const std::string&, const std::string&, std::uint64_t) override {}
  void SXTrackPushShown(const std::string&) override {}
  void SXTrackPushOpened(const std::string&) override {}
  void SXTrackDeeplinkAlertShown(const std::string&) override {}
  void SXUpdateUserId(const std::optional<std::string>&) override {}
  void SXUpdateMerchantId(const std::optional<std::string>&) override {}
  void SXUpdateSessionWithReferralSource(const std::string&, const std::optional<std::string>&) override {}
  void SXCleanupSessionWithReferralSource(const std::string&) override {}
  std::optional<std::string> SXPageNameForPageId(const std::string&) override { return std::nullopt; }
  std::vector<SXClick> clicks;
};

// A module the deal screens open by class name (the voucher list, the impact report, the cap
// increase), standing in for the other features': it remembers the deal it was given and shows
// an empty screen.
class StandInPresenter : public MTAbstractPresenter, public MTFeatureRefreshProtocol {
 public:
  explicit StandInPresenter(std::string name) : name_(std::move(name)) {}
  std::string className() const override { return name_; }
  std::optional<std::string> dealUUID() const override { return dealUUID_; }
  void setDealUUID(const std::string& uuid) override { dealUUID_ = uuid; }
  std::shared_ptr<ui::ViewController> prepareViewForPresentation() override {
    auto screen = std::make_shared<ui::ViewController>();
    screen->setTitle(name_);
    setView(screen);
    shown = screen;
    return screen;
  }
  std::shared_ptr<ui::ViewController> shown;

 private:
  std::string name_;
  std::optional<std::string> dealUUID_;
};

inline std::string idiomLabel(const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
  return info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
}

}  // namespace deals_test

// The deal screens over the sandbox with the demo merchant logged in, on the loop's manual
// clock, with both tracking services writing down what they get and stand-ins for the other
// features' modules.
class DealsSandboxTest : public BackendSandboxFixture {
 protected:
  static constexpr const char* kBlueDoorId = "10001";

  void SetUp() override {
    BackendSandboxFixture::SetUp();
    foundation::RunLoop::main().useSystemClock();
    foundation::RunLoop::main().useManualClock(foundation::RunLoop::main().now());
    ga_ = std::make_shared<deals_test::RecordingGA>();
    sx_ = std::make_shared<deals_test::RecordingSX>();
    Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, sx_));
    ui::Application::shared().reset();
    KXProgressHUD::resetShared();
    ui::Storyboard::clearRegistry();
    MTClassRegistry::clearRegistry();
    MTRouterModules::reset();
    Alert::setActiveModalViewControllerProvider({});
    MTDealsModules::registerModules();
    for (const char* name : {"VoucherListPresenter", "MTImpactReportPresenter", "MTCapIncreasePresenter"}) {
      const std::string className = name;
      MTRouterModules::registerPresenterClass(className, [this, className] {
        auto module = std::make_shared<deals_test::StandInPresenter>(className);
        standIns_.push_back(module);
        return module;
      });
    }
  }

  void TearDown() override {
    foundation::GlobalQueue::shared().waitUntilIdle();
    window_.reset();
    standIns_.clear();
    KXProgressHUD::resetShared();
    Alert::setActiveModalViewControllerProvider({});
    MTFeatureRouterProtocol::setShared(nullptr);
    MTRouterModules::reset();
    ui::Storyboard::clearRegistry();
    MTClassRegistry::clearRegistry();
    ui::Application::shared().reset();
    foundation::NotificationCenter::defaultCenter().removeAllObservers();
    Tracking::setSharedInstance(nullptr);
    BackendSandboxFixture::TearDown();
  }

  void useIdiom(ui::UserInterfaceIdiom idiom) {
    ui::Application::shared().setIdiom(idiom);
    idiom_ = idiom == ui::UserInterfaceIdiom::Pad ? "tablet" : "phone";
  }

  void logInOwner() { ASSERT_TRUE(logIn("owner@bluedoor.example", "bluedoor-demo")); }
  void logInLindenhof() {
    useEMEA("DE");
    ASSERT_TRUE(logIn("inhaber@lindenhof.example", "lindenhof-demo"));
  }

  std::string blueDoorUuid() {
    auto merchant = sandbox().data().merchantWithId(kBlueDoorId);
    return merchant ? merchant->value("uuid", std::string()) : std::string();
  }
  std::string dealsPath() { return "v2/merchants/" + blueDoorUuid() + "/deals"; }
  std::string dealPath(const std::string& id) { return dealsPath() + "/" + id; }

  // Replaces the merchant's deals in the demo data by `deals` (each given the merchant's id).
  void setBlueDoorDeals(std::vector<foundation::Json> deals) {
    sandbox().data().update([&](foundation::Json& all) {
      foundation::Json kept = foundation::Json::array();
      for (const auto& deal : all["deals"]) {
        if (deal.value("merchantId", std::string()) != kBlueDoorId) kept.push_back(deal);
      }
      for (auto& deal : deals) {
        deal["merchantId"] = kBlueDoorId;
        kept.push_back(deal);
      }
      all["deals"] = kept;
    });
  }
  // A deal record of the demo data's form.
  static foundation::Json demoDeal(const std::string& id, const std::string& title, const std::optional<std::string>& start,
                                   const std::string& status = "launched") {
    foundation::Json deal = {{"id", id},
                             {"slug", "deal-" + id},
                             {"title", title},
                             {"division", {{"id", "chicago"}, {"name", "Chicago"}}},
                             {"status", status},
                             {"merchantDealStatus", status == "launched" ? "open" : status},
                             {"canRaiseCap", false},
                             {"canBeUnpaused", false},
                             {"options", foundation::Json::array()}};
    if (start) deal["startAt"] = *start;
    return deal;
  }
  // "a1f4c2d0-5b7e-4c11-9d3a-0000000009NN"
  static std::string dealId(int n) {
    std::string digits = std::to_string(900 + n);
    return "a1f4c2d0-5b7e-4c11-9d3a-000000000" + digits;
  }

  // The window shows `screen` inside a navigation controller.
  std::shared_ptr<ui::NavigationController> show(const std::shared_ptr<ui::ViewController>& screen) {
    auto navigation = ui::NavigationController::withRoot(screen);
    window_ = ui::Window::create();
    window_->setRootViewController(navigation);
    window_->makeKeyAndVisible();
    settle();
    return navigation;
  }
  void settle(double seconds = 1.0) {
    foundation::RunLoop::main().advance(seconds);
    foundation::RunLoop::main().drain();
    ui::Interaction::layout();
  }
  void answer(const std::function<bool()>& done) {
    ASSERT_TRUE(waitFor(done)) << "no answer came";
    settle();
  }
  std::size_t requestCount(const std::string& path) { return sandbox().requests("GET", path).size(); }

  std::vector<deals_test::GAEvent> dealEvents() const {
    std::vector<deals_test::GAEvent> found;
    for (const auto& event : ga_->events) {
      if (event.category == "DEALS") found.push_back(event);
    }
    return found;
  }

  // MC_DEALS_PNG_DIR=/tmp/deals writes what the window shows, for a look by eye.
  void snapshot(const std::string& name) {
    ui::Interaction::layout();
    auto image = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(image);
    if (const char* dir = std::getenv("MC_DEALS_PNG_DIR")) {
      image->writePNG(std::string(dir) + "/" + idiom_ + "-" + name + ".png");
    }
  }

  std::shared_ptr<deals_test::StandInPresenter> standIn(const std::string& name) const {
    for (const auto& module : standIns_) {
      if (module->className() == name) return module;
    }
    return nullptr;
  }

  std::shared_ptr<deals_test::RecordingGA> ga_;
  std::shared_ptr<deals_test::RecordingSX> sx_;
  std::shared_ptr<ui::Window> window_;
  std::vector<std::shared_ptr<deals_test::StandInPresenter>> standIns_;
  std::string idiom_ = "phone";
};
