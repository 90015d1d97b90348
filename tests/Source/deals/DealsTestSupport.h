#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/deals/MTDealsModules.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/shell/router/MTRouterModules.h"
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
#include "sandbox/routes/MerchantScope.h"
#include "tests/support/FeatureSandboxFixture.h"

namespace deals_test {

using GAEvent = feature_testing::TrackedEvent;
using SXClick = feature_testing::TrackedClick;
using feature_testing::RecordingGA;
using feature_testing::RecordingSX;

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
  // As a module that asks for its data first, when told to wait: the presentation waits for
  // answer().
  void preparePresenterWithViewPresentationBlock(PresentationBlock block) override {
    if (waitsForAnswer) {
      held_ = std::move(block);
    } else if (block) {
      block();
    }
  }
  bool isWaiting() const { return static_cast<bool>(held_); }
  void answer() {
    auto block = std::move(held_);
    held_ = nullptr;
    if (block) block();
  }
  std::shared_ptr<ui::ViewController> shown;
  bool waitsForAnswer = false;

 private:
  std::string name_;
  std::optional<std::string> dealUUID_;
  PresentationBlock held_;
};

inline std::string idiomLabel(const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
  return info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
}

}  // namespace deals_test

// The deal screens over the sandbox with the demo merchant logged in, on the loop's manual
// clock, with both tracking services writing down what they get and stand-ins for the other
// features' modules.
class DealsSandboxTest : public FeatureSandboxFixture {
 protected:
  static constexpr const char* kBlueDoorId = "10001";
  // 2026-06-15 12:00:00 UTC.
  static constexpr std::int64_t kDemoDay = 1781524800;

  void SetUp() override {
    FeatureSandboxFixture::SetUp();
    // The demo deals' relative dates ("+14d") count from the stand-in's clock: at a fixed day in
    // mid-year the years they fall in, which the screens group them by, do not change with the day
    // the tests run. This machine's clock starts there too, as the two clocks agree in a real run.
    sandbox::setClockStart(kDemoDay);
    foundation::RunLoop::main().useManualClock(static_cast<double>(kDemoDay) - foundation::kReferenceDateOffset);
    // The deal screens' tracking knows no page names.
    sx_->namesPages = false;
    recordTracking();
    resetScreens(true);
    MTDealsModules::registerModules();
    for (const char* name : {"VoucherListPresenter", "MTImpactReportPresenter", "MTCapIncreasePresenter"}) {
      const std::string className = name;
      MTRouterModules::registerPresenterClass(className, [this, className] {
        auto module = std::make_shared<deals_test::StandInPresenter>(className);
        module->waitsForAnswer = standInsWait_;
        standIns_.push_back(module);
        return module;
      });
    }
  }

  void TearDown() override {
    foundation::GlobalQueue::shared().waitUntilIdle();
    window_.reset();
    standIns_.clear();
    MTFeatureRouterProtocol::setShared(nullptr);
    FeatureSandboxFixture::TearDown();
  }

  void useIdiom(ui::UserInterfaceIdiom idiom) {
    ui::Application::shared().setIdiom(idiom);
    idiom_ = idiom == ui::UserInterfaceIdiom::Pad ? "tablet" : "phone";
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
  std::size_t requestCount(const std::string& path) { return sandbox().requests("GET", path).size(); }

  std::vector<deals_test::GAEvent> dealEvents() const { return ga_->eventsIn("DEALS"); }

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

  std::shared_ptr<ui::Window> window_;
  std::vector<std::shared_ptr<deals_test::StandInPresenter>> standIns_;
  // The stand-ins made from now on wait for answer() before they show.
  bool standInsWait_ = false;
  std::string idiom_ = "phone";
};
